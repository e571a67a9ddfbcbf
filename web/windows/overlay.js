// Overlay page: shows the monitor's frozen capture, lets the user select a region,
// draw on it, and hands the finished image to the native side.
(() => {
  'use strict';

  const MIN_SELECTION = 5;
  const HANDLE_BAND = 8;
  const BAR_MARGIN = 8;
  const MIN_LINE_WIDTH = 1;
  const MAX_LINE_WIDTH = 30;
  const DIM_COLOR = 'rgba(0, 0, 0, 0.45)';
  const FRAME_COLOR = '#01f1a4';
  const FRAME_WIDTH = 1.5;
  const CORNER_MARK = 5;
  const ARROW_HALF_ANGLE = Math.PI / 7;

  const screenshotCanvas = document.getElementById('screenshotCanvas');
  const overlayCanvas = document.getElementById('overlayCanvas');
  const annotationCanvas = document.getElementById('annotationCanvas');
  const canvases = [screenshotCanvas, overlayCanvas, annotationCanvas];
  const screenshotCtx = screenshotCanvas.getContext('2d');
  const overlayCtx = overlayCanvas.getContext('2d');
  const annotationCtx = annotationCanvas.getContext('2d');
  const dimensions = document.getElementById('dimensions');
  const toolbar = document.getElementById('toolbar');
  const colorPicker = document.getElementById('colorPicker');
  const actionBar = document.getElementById('actionBar');
  const brushCursor = document.getElementById('brushCursor');
  const toolButtons = Array.from(toolbar.querySelectorAll('[data-tool]'));
  const colorButton = document.getElementById('toolColor');
  const swatches = Array.from(colorPicker.querySelectorAll('.color-swatch'));

  const state = {
    isSelecting: false,
    selectionDone: false,
    startX: 0,
    startY: 0,
    selection: null,
    currentTool: null,
    color: '#e94560',
    lineWidth: 3,
    isDrawing: false,
    drawStartX: 0,
    drawStartY: 0,
    annotations: [],
    textInput: null,
    isDragging: false,
    dragOffsetX: 0,
    dragOffsetY: 0,
    isResizing: false,
    resizeHandle: null,
    currentPath: [],
  };

  let dpr = 1;
  let safeBottom = window.innerHeight;
  let safeTop = 0;
  // The selection as it was when the current resize began: the edges that are not
  // grabbed stay there, and a resize that ends too small goes back to it.
  let resizeOrigin = null;

  // ---- geometry ----

  function normalizeRect(x1, y1, x2, y2) {
    return { x: Math.min(x1, x2), y: Math.min(y1, y2), w: Math.abs(x2 - x1), h: Math.abs(y2 - y1) };
  }

  function isLargeEnough(rect) {
    return rect.w >= MIN_SELECTION && rect.h >= MIN_SELECTION;
  }

  function pageWidth(canvas) {
    return canvas.width / dpr;
  }

  function pageHeight(canvas) {
    return canvas.height / dpr;
  }

  function clearCanvas(ctx) {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
    ctx.restore();
  }

  // Copies pixels one to one; only the part of the rectangle that lies on the source is drawn.
  function copyPixels(ctx, source, px, py, pw, ph) {
    const left = Math.max(px, 0);
    const top = Math.max(py, 0);
    const right = Math.min(px + pw, source.width);
    const bottom = Math.min(py + ph, source.height);
    if (right <= left || bottom <= top) return;
    ctx.drawImage(source, left, top, right - left, bottom - top,
      left - px, top - py, right - left, bottom - top);
  }

  // ---- capture ----

  // The record gives the monitor's sizes in device pixels, and the window is sized
  // from them divided by the scale factor, a factor below 1 counting as 1. The page
  // divides by the same factor, so that its size is the window's and its backing
  // stores match the capture pixel for pixel.
  function captureScale(record) {
    if (record.scaleFactor) return Math.max(record.scaleFactor, 1);
    return window.devicePixelRatio || 1;
  }

  async function onCapture(record) {
    resetState();
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([record.buffer], { type: 'image/png' }));
    } catch (error) {
      // An invisible, click-through page would leave the capture running with no way out.
      console.error('Erro ao decodificar screenshot:', error);
      window.electronAPI.selectionCancel();
      return;
    }
    dpr = captureScale(record);
    if (record.safeBottom != null) safeBottom = record.safeBottom / dpr;
    if (record.safeTop != null) safeTop = record.safeTop / dpr;

    const width = record.width / dpr;
    const height = record.height / dpr;
    const backingWidth = Math.round(width * dpr);
    const backingHeight = Math.round(height * dpr);
    for (const canvas of canvases) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
      canvas.getContext('2d').scale(dpr, dpr);
    }
    screenshotCtx.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    drawOverlay();
    document.body.style.opacity = '1';
    window.electronAPI.showOverlay();
  }

  function releaseCanvases() {
    for (const canvas of canvases) {
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  function resetState() {
    state.isSelecting = false;
    state.selectionDone = false;
    state.isDrawing = false;
    state.isDragging = false;
    state.isResizing = false;
    state.startX = 0;
    state.startY = 0;
    state.drawStartX = 0;
    state.drawStartY = 0;
    state.selection = null;
    state.currentTool = null;
    state.resizeHandle = null;
    state.annotations = [];
    resizeOrigin = null;
    removeTextInput();

    for (const button of toolButtons) button.classList.remove('active');
    hideToolbars();
    showDimensions(null);
    hideBrushCursor();
    overlayCanvas.style.cursor = 'crosshair';

    clearCanvas(annotationCtx);
    clearCanvas(overlayCtx);
    document.body.style.opacity = '0';
  }

  // ---- selection ----

  function drawOverlay() {
    const width = pageWidth(overlayCanvas);
    const height = pageHeight(overlayCanvas);
    overlayCtx.clearRect(0, 0, width, height);
    overlayCtx.fillStyle = DIM_COLOR;
    overlayCtx.fillRect(0, 0, width, height);
    const s = state.selection;
    if (!s) return;
    overlayCtx.clearRect(s.x, s.y, s.w, s.h);
    overlayCtx.strokeStyle = FRAME_COLOR;
    overlayCtx.lineWidth = FRAME_WIDTH;
    overlayCtx.setLineDash([]);
    overlayCtx.strokeRect(s.x, s.y, s.w, s.h);
    overlayCtx.fillStyle = FRAME_COLOR;
    const half = CORNER_MARK / 2;
    for (const [cx, cy] of [[s.x, s.y], [s.x + s.w, s.y], [s.x, s.y + s.h], [s.x + s.w, s.y + s.h]]) {
      overlayCtx.fillRect(cx - half, cy - half, CORNER_MARK, CORNER_MARK);
    }
  }

  function isInsideSelection(x, y) {
    const s = state.selection;
    return Boolean(s) && x >= s.x && x <= s.x + s.w && y >= s.y && y <= s.y + s.h;
  }

  function getResizeHandle(x, y) {
    const s = state.selection;
    if (!s) return null;
    const left = Math.abs(x - s.x) <= HANDLE_BAND;
    const right = Math.abs(x - (s.x + s.w)) <= HANDLE_BAND;
    const top = Math.abs(y - s.y) <= HANDLE_BAND;
    const bottom = Math.abs(y - (s.y + s.h)) <= HANDLE_BAND;
    const withinX = x >= s.x - HANDLE_BAND && x <= s.x + s.w + HANDLE_BAND;
    const withinY = y >= s.y - HANDLE_BAND && y <= s.y + s.h + HANDLE_BAND;
    if (top && left) return 'nw';
    if (top && right) return 'ne';
    if (bottom && left) return 'sw';
    if (bottom && right) return 'se';
    if (top && withinX) return 'n';
    if (bottom && withinX) return 's';
    if (left && withinY) return 'w';
    if (right && withinY) return 'e';
    return null;
  }

  function getResizeCursor(handle) {
    switch (handle) {
      case 'nw': case 'se': return 'nwse-resize';
      case 'ne': case 'sw': return 'nesw-resize';
      case 'n': case 's': return 'ns-resize';
      default: return 'ew-resize';
    }
  }

  function showDimensions(rect) {
    if (!rect || rect.w < 1 || rect.h < 1) {
      dimensions.style.display = 'none';
      return;
    }
    dimensions.textContent = `${Math.round(rect.w)} x ${Math.round(rect.h)}`;
    dimensions.style.left = `${rect.x + rect.w / 2 - 30}px`;
    dimensions.style.top = `${Math.max(0, rect.y - 22)}px`;
    dimensions.style.display = 'block';
  }

  function measure(element, fallbackWidth, fallbackHeight) {
    return {
      width: element.offsetWidth || fallbackWidth,
      height: element.offsetHeight || fallbackHeight,
    };
  }

  function showToolbars() {
    const s = state.selection;
    const screenWidth = window.innerWidth;

    toolbar.classList.add('visible');
    const tool = measure(toolbar, 40, 300);
    let x = s.x + s.w + BAR_MARGIN;
    let y = s.y;
    if (x + tool.width > screenWidth) x = s.x - tool.width - BAR_MARGIN;
    if (x < 0) x = s.x + s.w - tool.width - BAR_MARGIN;
    if (y + tool.height > safeBottom) y = safeBottom - tool.height - BAR_MARGIN;
    if (y < safeTop + BAR_MARGIN) y = safeTop + BAR_MARGIN;
    toolbar.style.left = `${x}px`;
    toolbar.style.top = `${y}px`;

    actionBar.classList.add('visible');
    const action = measure(actionBar, 250, 36);
    x = s.x + s.w - action.width;
    y = s.y + s.h + BAR_MARGIN;
    if (y + action.height > safeBottom) y = s.y + s.h - action.height - BAR_MARGIN;
    if (x < BAR_MARGIN) x = BAR_MARGIN;
    if (x + action.width > screenWidth) x = screenWidth - action.width - BAR_MARGIN;
    actionBar.style.left = `${x}px`;
    actionBar.style.top = `${y}px`;
  }

  function hideToolbars() {
    toolbar.classList.remove('visible');
    actionBar.classList.remove('visible');
    colorPicker.classList.remove('visible');
  }

  function refreshSelection() {
    drawOverlay();
    showToolbars();
    showDimensions(state.selection);
  }

  function dropSelection() {
    state.selection = null;
    state.selectionDone = false;
    state.annotations = [];
    clearCanvas(annotationCtx);
    hideToolbars();
    drawOverlay();
    showDimensions(null);
  }

  function finishSelecting() {
    state.isSelecting = false;
    const s = state.selection;
    if (s && isLargeEnough(s)) {
      state.selectionDone = true;
      refreshSelection();
    } else {
      state.selection = null;
      drawOverlay();
      showDimensions(null);
    }
  }

  function beginResize(handle) {
    state.isResizing = true;
    state.resizeHandle = handle;
    resizeOrigin = { ...state.selection };
    overlayCanvas.style.cursor = getResizeCursor(handle);
  }

  function resizeSelection(x, y) {
    const o = resizeOrigin;
    const handle = state.resizeHandle;
    let left = o.x;
    let right = o.x + o.w;
    let top = o.y;
    let bottom = o.y + o.h;
    if (handle.includes('w')) left = x;
    if (handle.includes('e')) right = x;
    if (handle.includes('n')) top = y;
    if (handle.includes('s')) bottom = y;
    state.selection = normalizeRect(left, top, right, bottom);
    refreshSelection();
  }

  function beginMove(x, y) {
    state.isDragging = true;
    state.dragOffsetX = x - state.selection.x;
    state.dragOffsetY = y - state.selection.y;
    overlayCanvas.style.cursor = 'grabbing';
  }

  function moveSelection(x, y) {
    state.selection = { ...state.selection, x: x - state.dragOffsetX, y: y - state.dragOffsetY };
    refreshSelection();
  }

  // Ends a move or a resize. A resize that leaves a side under the minimum is undone,
  // since an image needs at least a pixel on each side.
  function endSelectionGesture() {
    if (state.isResizing) {
      state.isResizing = false;
      state.resizeHandle = null;
      if (!isLargeEnough(state.selection)) {
        state.selection = resizeOrigin;
        refreshSelection();
      }
      resizeOrigin = null;
    } else if (state.isDragging) {
      state.isDragging = false;
      overlayCanvas.style.cursor = 'grab';
    }
    showDimensions(state.selection);
  }

  function hoverCursor(x, y) {
    const handle = getResizeHandle(x, y);
    if (handle) return getResizeCursor(handle);
    return isInsideSelection(x, y) ? 'grab' : 'crosshair';
  }

  // ---- pointer input on the overlay canvas ----

  function onPointerDown(event) {
    const x = event.clientX;
    const y = event.clientY;
    if (state.currentTool) {
      startDrawing(x, y);
      return;
    }
    if (state.isSelecting || state.isDragging || state.isResizing) return;
    if (state.selectionDone) {
      const handle = getResizeHandle(x, y);
      if (handle) {
        beginResize(handle);
        return;
      }
      if (isInsideSelection(x, y)) {
        beginMove(x, y);
        return;
      }
      dropSelection();
    }
    state.isSelecting = true;
    state.startX = x;
    state.startY = y;
  }

  function onPointerMove(event) {
    const x = event.clientX;
    const y = event.clientY;
    if (state.currentTool) updateBrushCursor(x, y);
    if (state.isDrawing) {
      continueDrawing(x, y);
    } else if (state.isSelecting) {
      state.selection = normalizeRect(state.startX, state.startY, x, y);
      drawOverlay();
      showDimensions(state.selection);
    } else if (state.isResizing) {
      resizeSelection(x, y);
    } else if (state.isDragging) {
      moveSelection(x, y);
    } else if (state.selectionDone && !state.currentTool) {
      overlayCanvas.style.cursor = hoverCursor(x, y);
    }
  }

  function onPointerUp(event) {
    if (state.isDrawing) {
      finishDrawing(event.clientX, event.clientY);
    } else if (state.isSelecting) {
      finishSelecting();
    } else if (state.isResizing || state.isDragging) {
      endSelectionGesture();
    }
  }

  function onWheel(event) {
    if (!state.currentTool) return;
    event.preventDefault();
    event.stopPropagation();
    const step = event.deltaY < 0 ? 1 : -1;
    state.lineWidth = Math.min(MAX_LINE_WIDTH, Math.max(MIN_LINE_WIDTH, state.lineWidth + step));
    updateBrushCursor(event.clientX, event.clientY);
  }

  // ---- tools and colour ----

  function selectTool(button) {
    const tool = button.dataset.tool;
    // A gesture that a release over a bar left open ends here, so that a tool
    // never moves or resizes the selection and a stroke never changes its kind.
    if (state.isDragging || state.isResizing) endSelectionGesture();
    if (state.isDrawing) {
      state.isDrawing = false;
      state.currentPath = [];
      redrawAnnotations();
    }
    if (state.currentTool === tool) {
      state.currentTool = null;
      button.classList.remove('active');
      overlayCanvas.style.cursor = 'default';
      hideBrushCursor();
    } else {
      for (const other of toolButtons) other.classList.remove('active');
      state.currentTool = tool;
      button.classList.add('active');
      overlayCanvas.style.cursor = tool === 'text' ? 'text' : 'crosshair';
      if (tool === 'text') hideBrushCursor();
    }
    colorPicker.classList.remove('visible');
  }

  function toggleColorPicker() {
    const rect = colorButton.getBoundingClientRect();
    colorPicker.style.left = `${rect.right + 8}px`;
    colorPicker.style.top = `${rect.top}px`;
    colorPicker.classList.toggle('visible');
  }

  function pickColor(swatch) {
    for (const other of swatches) other.classList.remove('active');
    swatch.classList.add('active');
    state.color = swatch.dataset.color;
    colorButton.style.color = state.color;
  }

  function updateBrushCursor(x, y) {
    if (!state.currentTool || state.currentTool === 'text') {
      hideBrushCursor();
      return;
    }
    brushCursor.style.width = `${state.lineWidth}px`;
    brushCursor.style.height = `${state.lineWidth}px`;
    brushCursor.style.left = `${x}px`;
    brushCursor.style.top = `${y}px`;
    brushCursor.style.display = 'block';
  }

  function hideBrushCursor() {
    brushCursor.style.display = 'none';
  }

  // ---- drawing ----

  function strokeRecord(endX, endY, path) {
    const record = {
      type: state.currentTool,
      color: state.color,
      lineWidth: state.lineWidth,
      startX: state.drawStartX,
      startY: state.drawStartY,
      endX,
      endY,
    };
    if (state.currentTool === 'pen') record.path = path;
    return record;
  }

  function startDrawing(x, y) {
    if (!isInsideSelection(x, y)) return;
    if (state.currentTool === 'text') {
      createTextInput(x, y);
      return;
    }
    state.isDrawing = true;
    state.drawStartX = x;
    state.drawStartY = y;
    if (state.currentTool === 'pen') state.currentPath = [{ x, y }];
  }

  function continueDrawing(x, y) {
    const scratch = document.createElement('canvas');
    scratch.width = annotationCanvas.width;
    scratch.height = annotationCanvas.height;
    const ctx = scratch.getContext('2d');
    ctx.scale(dpr, dpr);
    redrawAnnotationsTo(ctx);
    if (state.currentTool === 'pen') state.currentPath.push({ x, y });
    drawRecord(ctx, strokeRecord(x, y, state.currentPath));

    clearCanvas(annotationCtx);
    annotationCtx.save();
    annotationCtx.setTransform(1, 0, 0, 1, 0, 0);
    annotationCtx.drawImage(scratch, 0, 0);
    annotationCtx.restore();
  }

  function finishDrawing(x, y) {
    state.isDrawing = false;
    state.annotations.push(strokeRecord(x, y, state.currentPath.slice()));
    state.currentPath = [];
    redrawAnnotations();
  }

  function textFont(lineWidth) {
    return `${Math.max(lineWidth * 5, 16)}px 'Segoe UI', sans-serif`;
  }

  function drawRecord(ctx, record) {
    ctx.strokeStyle = record.color;
    ctx.fillStyle = record.color;
    ctx.lineWidth = record.lineWidth;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    switch (record.type) {
      case 'pen': {
        const [first, ...rest] = record.path;
        ctx.beginPath();
        ctx.moveTo(first.x, first.y);
        for (const point of rest) ctx.lineTo(point.x, point.y);
        ctx.stroke();
        break;
      }
      case 'line':
        ctx.beginPath();
        ctx.moveTo(record.startX, record.startY);
        ctx.lineTo(record.endX, record.endY);
        ctx.stroke();
        break;
      case 'arrow':
        drawArrow(ctx, record.startX, record.startY, record.endX, record.endY, record.color, record.lineWidth);
        break;
      case 'rect':
        ctx.strokeRect(record.startX, record.startY, record.endX - record.startX, record.endY - record.startY);
        break;
      case 'text':
        ctx.font = textFont(record.lineWidth);
        ctx.textAlign = 'left';
        ctx.textBaseline = 'alphabetic';
        ctx.fillText(record.text, record.startX, record.startY);
        break;
    }
  }

  function redrawAnnotationsTo(ctx) {
    for (const record of state.annotations) drawRecord(ctx, record);
  }

  function redrawAnnotations() {
    annotationCtx.clearRect(0, 0, pageWidth(annotationCanvas), pageHeight(annotationCanvas));
    redrawAnnotationsTo(annotationCtx);
  }

  function drawArrow(ctx, fx, fy, tx, ty, color, thickness) {
    const length = Math.hypot(tx - fx, ty - fy);
    const head = Math.min(Math.max(3 * thickness, 12), 0.4 * length, 40);
    const angle = Math.atan2(ty - fy, tx - fx);

    ctx.strokeStyle = color;
    ctx.fillStyle = color;
    ctx.lineWidth = thickness;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    ctx.moveTo(fx, fy);
    ctx.lineTo(tx - 0.6 * head * Math.cos(angle), ty - 0.6 * head * Math.sin(angle));
    ctx.stroke();

    ctx.beginPath();
    ctx.moveTo(tx, ty);
    ctx.lineTo(tx - head * Math.cos(angle - ARROW_HALF_ANGLE), ty - head * Math.sin(angle - ARROW_HALF_ANGLE));
    ctx.lineTo(tx - head * Math.cos(angle + ARROW_HALF_ANGLE), ty - head * Math.sin(angle + ARROW_HALF_ANGLE));
    ctx.closePath();
    ctx.fill();
  }

  // ---- text ----

  function createTextInput(x, y) {
    if (state.textInput) commitText();
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'text-input';
    input.style.left = `${x}px`;
    input.style.top = `${y - 10}px`;
    input.style.border = `1px solid ${state.color}`;
    input.style.color = state.color;
    input.style.fontSize = `${Math.max(state.lineWidth * 5, 16)}px`;
    input.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Enter') {
        event.preventDefault();
        commitText();
      } else if (event.key === 'Escape') {
        removeTextInput();
      }
    });
    document.body.appendChild(input);
    input.focus();
    state.textInput = { element: input, x, y };
  }

  function commitText() {
    const { element, x, y } = state.textInput;
    const text = element.value;
    if (text.trim() !== '') {
      state.annotations.push({
        type: 'text',
        color: state.color,
        lineWidth: state.lineWidth,
        startX: x,
        startY: y,
        text,
      });
      redrawAnnotations();
    }
    removeTextInput();
  }

  function removeTextInput() {
    if (!state.textInput) return;
    state.textInput.element.remove();
    state.textInput = null;
  }

  // ---- undo, output, keys ----

  function undo() {
    if (state.annotations.length === 0) return;
    state.annotations.pop();
    redrawAnnotations();
  }

  function getFinalImage() {
    const s = state.selection;
    if (!s) return null;
    const px = Math.round(s.x * dpr);
    const py = Math.round(s.y * dpr);
    const pw = Math.round(s.w * dpr);
    const ph = Math.round(s.h * dpr);
    // Reachable while a resize is still open: the native side needs a real image.
    if (pw < 1 || ph < 1) return null;
    const canvas = document.createElement('canvas');
    canvas.width = pw;
    canvas.height = ph;
    const ctx = canvas.getContext('2d');
    copyPixels(ctx, screenshotCanvas, px, py, pw, ph);
    copyPixels(ctx, annotationCanvas, px, py, pw, ph);
    return canvas.toDataURL('image/png');
  }

  function finishedImage() {
    if (state.textInput) commitText();
    return getFinalImage();
  }

  const ignore = () => {};

  function upload() {
    const image = finishedImage();
    if (image) window.electronAPI.uploadImage(image).catch(ignore);
  }

  function copy() {
    const image = finishedImage();
    if (image) window.electronAPI.copyImage(image).catch(ignore);
  }

  async function save() {
    const image = finishedImage();
    if (!image) return;
    try {
      await window.electronAPI.saveImage(image);
    } catch {
      // The native side shows the outcome; the page stays as the user left it.
    }
  }

  function cancel() {
    window.electronAPI.selectionCancel();
  }

  function onKeyDown(event) {
    if (event.key === 'Escape') {
      removeTextInput();
      cancel();
    }
    if (event.ctrlKey && event.key === 'z') undo();
    if (event.ctrlKey && event.key === 'c' && state.selectionDone && !state.textInput) copy();
  }

  // ---- wiring ----

  // Handlers that must not reach the document's click handling (which closes the palette).
  function onOwnClick(element, handler) {
    element.addEventListener('click', (event) => {
      event.stopPropagation();
      handler();
    });
  }

  window.electronAPI.onScreenshot(onCapture);
  window.electronAPI.overlayReady().catch(ignore);

  overlayCanvas.addEventListener('pointerdown', onPointerDown);
  overlayCanvas.addEventListener('pointermove', onPointerMove);
  overlayCanvas.addEventListener('pointerup', onPointerUp);
  // Keeps the focus in a text box that a press has just opened.
  overlayCanvas.addEventListener('mousedown', (event) => event.preventDefault());
  overlayCanvas.addEventListener('wheel', onWheel, { passive: false });

  for (const button of toolButtons) onOwnClick(button, () => selectTool(button));
  onOwnClick(colorButton, toggleColorPicker);
  for (const swatch of swatches) onOwnClick(swatch, () => pickColor(swatch));
  onOwnClick(document.getElementById('toolUndo'), undo);
  onOwnClick(document.getElementById('btnUpload'), upload);
  onOwnClick(document.getElementById('btnCopy'), copy);
  onOwnClick(document.getElementById('btnSave'), save);
  onOwnClick(document.getElementById('btnClose'), cancel);
  document.addEventListener('click', () => colorPicker.classList.remove('visible'));
  document.addEventListener('keydown', onKeyDown);
  // A closed overlay's document may wait long for a collection; its screen-sized canvases
  // should not hold their memory meanwhile.
  window.addEventListener('pagehide', releaseCanvases);
})();
