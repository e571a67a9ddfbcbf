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
  const ARROW_HEAD_PER_WIDTH = 2.5;
  const TEXT_CARET_ROOM = 2;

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

  // The interaction is one mode at a time, each with its own data:
  //   idle                            nothing selected
  //   selecting  { startX, startY }   a new selection is being dragged out
  //   selected                        a selection in use, no gesture going on
  //   moving     { offsetX, offsetY } the selection follows the pointer, at this offset
  //   resizing   { handle, origin }   the grabbed edges follow the pointer; the others stay
  //                                   where they were in origin, the selection at the start
  //   drawing    { stroke }           a stroke of the active tool is in progress
  // The rest lives beside the mode: the active tool stays across strokes, and an open text
  // box across every mode (it outlives a tool change and a dropped selection).
  const IDLE = Object.freeze({ kind: 'idle' });
  const SELECTED = Object.freeze({ kind: 'selected' });
  let mode = IDLE;
  // The web view may hand a key over before mouse events that came first, or after mouse events
  // that came later. Events carry the time the user made them: a Ctrl+C with no selection in use
  // is kept with its time, and copies the selection a release made before it completes; a Ctrl+C
  // made before the release that finished the selection does not copy it.
  let copyAskedAt = null;
  let pointerTime = 0; // the time of the pointer event being handled
  let selectionFinishedAt = -Infinity;

  const state = {
    selection: null,
    currentTool: null,
    color: '#e94560',
    lineWidth: 3,
    annotations: [],
    textInput: null,
  };

  let dpr = 1;
  let layerWidth = 0; // the capture's size in device pixels, that of every screen-sized layer
  let layerHeight = 0;
  let safeBottom = window.innerHeight;
  let safeTop = 0;
  // What drawOverlay last painted other than the plain dim (the selection with its frame and
  // corner marks), as a box on whole device pixels; undefined after the canvas was emptied. A
  // pointer move paints again only that box and the new one: the whole canvas would be sent to
  // the screen at every move, 32 MiB at 3840x2160.
  let overlayMarks;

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

  // The window takes the mouse and the keys as soon as the capture is on the screen beneath
  // the page, before its record comes and long before its picture is decoded. The page answers
  // from then on: the dim and the selection need no picture, since the capture shows through
  // the page's transparent parts; only the output waits for it.
  let captureCount = 0; // counts captures, so that a picture decoded for an earlier one is dropped
  let capturing = false; // the page holds a capture, begun by a record or by input before it
  let awaitingRecord = false; // begun by input: the record that comes carries on with it
  let pictureDrawn = null; // resolves once this capture's picture is in screenshotCanvas
  let pictureIsDrawn = () => {};
  let dimTold = false; // the native side knows this capture's dim is on the screen

  function newPicture() {
    pictureDrawn = new Promise((resolve) => { pictureIsDrawn = resolve; });
  }

  // Lays the layers out for a page of width by height and shows the dim over it.
  function layOut(width, height) {
    const backingWidth = Math.round(width * dpr);
    const backingHeight = Math.round(height * dpr);
    for (const canvas of canvases) {
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
    }
    overlayCanvas.width = backingWidth;
    overlayCanvas.height = backingHeight;
    overlayCtx.scale(dpr, dpr);
    overlayMarks = undefined;
    layerWidth = backingWidth;
    layerHeight = backingHeight;
    releaseCanvas(annotationCanvas);
    if (state.annotations.length > 0) redrawAnnotations();
    drawOverlay();
    document.body.style.opacity = '1';
    if (!dimTold) {
      dimTold = true;
      tellDimmedOnScreen();
    }
  }

  // The capture beneath is shown dimmed until the page's own dim is on the screen, then as it is,
  // so that a selection shows it bright: never a frame of it undimmed with no dim over it. The
  // second frame's callback runs once the first, which holds the dim, has been drawn.
  function tellDimmedOnScreen() {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (capturing) window.electronAPI.overlayDimmed().catch(ignore);
    }));
  }

  // Input before any record: the window is the monitor's size.
  function startFromInput() {
    if (capturing) return;
    captureCount++;
    capturing = true;
    awaitingRecord = true;
    newPicture();
    dpr = window.devicePixelRatio || 1;
    layOut(window.innerWidth, window.innerHeight);
  }

  function onCaptureStart(record) {
    captureCount++;
    if (awaitingRecord) {
      awaitingRecord = false; // an output asked for meanwhile waits for this record's picture
    } else {
      resetState();
      newPicture();
    }
    capturing = true;
    dpr = captureScale(record);
    if (record.safeBottom != null) safeBottom = record.safeBottom / dpr;
    if (record.safeTop != null) safeTop = record.safeTop / dpr;
    layOut(record.width / dpr, record.height / dpr);
  }

  async function onCapture(record) {
    const capture = captureCount;
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([record.buffer], { type: 'image/png' }));
    } catch (error) {
      if (capture !== captureCount) return;
      // Without its picture the page can give nothing out: the capture ends rather than wait.
      console.error('Erro ao decodificar screenshot:', error);
      document.body.style.opacity = '0';
      window.electronAPI.selectionCancel();
      return;
    }
    if (capture !== captureCount) {
      bitmap.close();
      return;
    }
    const width = record.width / dpr;
    const height = record.height / dpr;
    screenshotCanvas.width = layerWidth;
    screenshotCanvas.height = layerHeight;
    screenshotCtx.scale(dpr, dpr);
    screenshotCtx.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    pictureIsDrawn();
    window.electronAPI.showOverlay();
    scheduleFrost(width, height);
  }

  // An emptied canvas gives its pixels back at once; dropped, it keeps them until the web
  // process collects its garbage, which may wait for hundreds of megabytes more.
  function releaseCanvas(canvas) {
    canvas.width = 0;
    canvas.height = 0;
  }

  function releaseCanvases() {
    canvases.forEach(releaseCanvas);
  }

  // The drawings' layer gets its pixels only once something is drawn on it: most captures are
  // taken without a drawing, and a screen-sized canvas is tens of megabytes.
  function annotationLayer() {
    if (annotationCanvas.width !== layerWidth || annotationCanvas.height !== layerHeight) {
      annotationCanvas.width = layerWidth;
      annotationCanvas.height = layerHeight;
      annotationCtx.scale(dpr, dpr);
    }
    return annotationCtx;
  }

  function resetState() {
    mode = IDLE;
    dimTold = false;
    copyAskedAt = null;
    state.selection = null;
    state.currentTool = null;
    state.annotations = [];
    removeTextInput();

    for (const button of toolButtons) button.classList.remove('active');
    hideToolbars();
    showDimensions(null);
    hideBrushCursor();
    overlayCanvas.style.cursor = 'crosshair';

    clearCanvas(annotationCtx);
    clearCanvas(overlayCtx);
    overlayMarks = undefined;
    clearFrost();
    capturing = false;
    document.body.style.opacity = '0';
  }

  // ---- selection ----

  function marksOf(s) {
    const margin = Math.max(FRAME_WIDTH, CORNER_MARK) / 2 + 1;
    const left = Math.floor((s.x - margin) * dpr) / dpr;
    const top = Math.floor((s.y - margin) * dpr) / dpr;
    const right = Math.ceil((s.x + s.w + margin) * dpr) / dpr;
    const bottom = Math.ceil((s.y + s.h + margin) * dpr) / dpr;
    return { x: left, y: top, w: right - left, h: bottom - top };
  }

  function boxAround(a, b) {
    if (!a || !b) return a || b;
    const left = Math.min(a.x, b.x);
    const top = Math.min(a.y, b.y);
    return { x: left, y: top, w: Math.max(a.x + a.w, b.x + b.w) - left, h: Math.max(a.y + a.h, b.y + b.h) - top };
  }

  function drawOverlay() {
    const s = state.selection;
    const marks = s ? marksOf(s) : null;
    const area = overlayMarks === undefined
      ? { x: 0, y: 0, w: pageWidth(overlayCanvas), h: pageHeight(overlayCanvas) }
      : boxAround(overlayMarks, marks);
    overlayMarks = marks;
    if (!area) return;
    overlayCtx.clearRect(area.x, area.y, area.w, area.h);
    overlayCtx.fillStyle = DIM_COLOR;
    overlayCtx.fillRect(area.x, area.y, area.w, area.h);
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

  function dragSelection({ startX, startY }, x, y) {
    state.selection = normalizeRect(startX, startY, x, y);
    drawOverlay();
    showDimensions(state.selection);
  }

  function finishSelecting() {
    const s = state.selection;
    const copyAsked = copyAskedAt !== null && copyAskedAt >= pointerTime;
    copyAskedAt = null;
    if (s && isLargeEnough(s)) {
      refreshSelection();
      if (copyAsked) copy();
      return SELECTED;
    }
    state.selection = null;
    drawOverlay();
    showDimensions(null);
    return IDLE;
  }

  // A press on a selection in use without a tool: a handle resizes, inside moves, and
  // anywhere else drops the selection with its drawings and starts the next one.
  function pressSelection(x, y) {
    const handle = getResizeHandle(x, y);
    if (handle) {
      overlayCanvas.style.cursor = getResizeCursor(handle);
      return { kind: 'resizing', handle, origin: { ...state.selection } };
    }
    if (isInsideSelection(x, y)) {
      overlayCanvas.style.cursor = 'grabbing';
      return { kind: 'moving', offsetX: x - state.selection.x, offsetY: y - state.selection.y };
    }
    dropSelection();
    return selectingFrom(x, y);
  }

  function selectingFrom(x, y) {
    if (copyAskedAt !== null && copyAskedAt < pointerTime) copyAskedAt = null; // asked before this drag
    return { kind: 'selecting', startX: x, startY: y };
  }

  function dropSelection() {
    state.selection = null;
    state.annotations = [];
    clearCanvas(annotationCtx);
    hideToolbars();
    drawOverlay();
    showDimensions(null);
  }

  function hoverSelection(x, y) {
    const handle = getResizeHandle(x, y);
    if (handle) overlayCanvas.style.cursor = getResizeCursor(handle);
    else overlayCanvas.style.cursor = isInsideSelection(x, y) ? 'grab' : 'crosshair';
  }

  function resizeSelection({ handle, origin: o }, x, y) {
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

  // A resize that leaves a side under the minimum is undone, since an image needs at
  // least a pixel on each side.
  function endResize({ origin }) {
    if (!isLargeEnough(state.selection)) {
      state.selection = origin;
      refreshSelection();
    }
    showDimensions(state.selection);
    return SELECTED;
  }

  function moveSelection({ offsetX, offsetY }, x, y) {
    state.selection = { ...state.selection, x: x - offsetX, y: y - offsetY };
    refreshSelection();
  }

  function endMove() {
    overlayCanvas.style.cursor = 'grab';
    showDimensions(state.selection);
    return SELECTED;
  }

  // ---- the modes ----

  // What each mode does with a press, a move and a release on the canvas, and with a tool
  // chosen in its middle (interrupt). A handler gets the mode's data and gives the next
  // mode, or nothing to stay. A gesture whose release fell on a bar stays open until the
  // next release on the canvas.
  const MODES = {
    idle: { press: (_, x, y) => selectingFrom(x, y) },
    // The release's own position counts too: the web view may merge away the move before it.
    selecting: {
      move: dragSelection,
      release: (selecting, x, y) => {
        if (state.selection || x !== selecting.startX || y !== selecting.startY) dragSelection(selecting, x, y);
        return finishSelecting();
      },
    },
    selected: {
      selectionInUse: true,
      press: (_, x, y) => (state.currentTool ? startDrawing(x, y) : pressSelection(x, y)),
      move: (_, x, y) => (state.currentTool ? updateBrushCursor(x, y) : hoverSelection(x, y)),
    },
    // A tool chosen ends a move or a resize, so that a tool never moves the selection,
    // and drops a stroke, so that a stroke never changes its kind.
    moving: { selectionInUse: true, move: moveSelection, release: endMove, interrupt: endMove },
    resizing: { selectionInUse: true, move: resizeSelection, release: endResize, interrupt: endResize },
    drawing: {
      selectionInUse: true,
      press: (_, x, y) => startDrawing(x, y),
      move: ({ stroke }, x, y, trail) => continueDrawing(stroke, trail || [{ x, y }]),
      release: ({ stroke }, x, y) => finishDrawing(stroke, x, y),
      interrupt: dropStroke,
    },
  };

  // The one place where the mode changes, besides the reset for a new capture.
  // A move also gives every position passed through (`trail`); only a stroke uses them.
  function dispatch(event, x, y, trail) {
    const handler = MODES[mode.kind][event];
    if (handler) mode = handler(mode, x, y, trail) || mode;
  }

  // ---- pointer input on the overlay canvas ----

  // Only the left button selects and draws; the others leave every gesture as it is.
  const isLeftButton = (event) => event.button === 0;

  function onPointerDown(event) {
    startFromInput();
    pointerTime = event.timeStamp;
    if (isLeftButton(event)) dispatch('press', event.clientX, event.clientY);
  }

  // Every position the pointer passed through since the last event, the last one included: the
  // engine merges the moves it cannot hand over at once, and a stroke would lose its shape.
  function positionsOf(event) {
    const merged = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    const positions = merged.map((move) => ({ x: move.clientX, y: move.clientY }));
    const last = positions.at(-1);
    if (!last || last.x !== event.clientX || last.y !== event.clientY) {
      positions.push({ x: event.clientX, y: event.clientY });
    }
    return positions;
  }

  function onPointerMove(event) {
    startFromInput();
    dispatch('move', event.clientX, event.clientY, positionsOf(event));
  }

  function onPointerUp(event) {
    startFromInput();
    pointerTime = event.timeStamp;
    if (!isLeftButton(event)) return;
    const selecting = mode.kind === 'selecting';
    dispatch('release', event.clientX, event.clientY);
    if (selecting) selectionFinishedAt = event.timeStamp;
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
    dispatch('interrupt');
    if (state.currentTool === tool) {
      state.currentTool = null;
      button.classList.remove('active');
      overlayCanvas.style.cursor = 'default';
      hideBrushCursor();
    } else {
      for (const other of toolButtons) other.classList.remove('active');
      state.currentTool = tool;
      // The layer's pixels are made now rather than at the stroke's first move, which would take
      // long enough on a large screen for the web view to merge the moves behind it.
      annotationLayer();
      button.classList.add('active');
      overlayCanvas.style.cursor = TOOLS[tool].cursor;
      if (!TOOLS[tool].showsBrush) hideBrushCursor();
    }
    colorPicker.classList.remove('visible');
  }

  // Right of the tool bar, level with the colour button; where that runs off the screen (the bar
  // lies inside a selection as wide as the screen), left of the bar, and never below the bottom.
  function toggleColorPicker() {
    const button = colorButton.getBoundingClientRect();
    if (!colorPicker.classList.toggle('visible')) return;
    const palette = measure(colorPicker, 0, 0);
    let x = button.right + BAR_MARGIN;
    let y = button.top;
    if (x + palette.width > window.innerWidth) x = toolbar.getBoundingClientRect().left - palette.width - BAR_MARGIN;
    if (x < 0) x = BAR_MARGIN;
    if (y + palette.height > safeBottom) y = safeBottom - palette.height - BAR_MARGIN;
    colorPicker.style.left = `${x}px`;
    colorPicker.style.top = `${y}px`;
  }

  function pickColor(swatch) {
    for (const other of swatches) other.classList.remove('active');
    swatch.classList.add('active');
    state.color = swatch.dataset.color;
    colorButton.style.color = state.color;
  }

  function updateBrushCursor(x, y) {
    if (!state.currentTool || !TOOLS[state.currentTool].showsBrush) {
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

  // The drawing tools, by their buttons' data-tool. begin takes a press inside the selection
  // and gives the stroke it starts, or nothing when the press does not draw (the text tool
  // opens a text box); update follows the pointer while drawing; draw paints one record.
  // cursor is the canvas's mouse cursor while the tool is active.
  const strokeFrom = (x, y) => ({ startX: x, startY: y });
  const SHAPE_TOOL = { cursor: 'crosshair', showsBrush: true, begin: strokeFrom, update: () => {} };
  const TOOLS = {
    pen: {
      ...SHAPE_TOOL,
      begin: (x, y) => ({ ...strokeFrom(x, y), path: [{ x, y }] }),
      update: (stroke, x, y) => stroke.path.push({ x, y }),
      draw: (ctx, record) => strokeThrough(ctx, record.path),
      // A pen stroke only grows: its new part is drawn over the layer as it is, where redrawing
      // the whole layer at every move would fall behind the mouse on a large screen.
      grows: true,
    },
    arrow: {
      ...SHAPE_TOOL,
      draw: (ctx, r) => drawArrow(ctx, r.startX, r.startY, r.endX, r.endY, r.color, r.lineWidth),
    },
    rect: {
      ...SHAPE_TOOL,
      draw: (ctx, r) => ctx.strokeRect(r.startX, r.startY, r.endX - r.startX, r.endY - r.startY),
    },
    line: {
      ...SHAPE_TOOL,
      draw: (ctx, r) => strokeThrough(ctx, [{ x: r.startX, y: r.startY }, { x: r.endX, y: r.endY }]),
    },
    text: {
      cursor: 'text',
      showsBrush: false,
      begin: (x, y) => { createTextInput(x, y); },
      draw: (ctx, record) => {
        ctx.font = textFont(record.lineWidth);
        ctx.textAlign = 'left';
        ctx.textBaseline = 'alphabetic';
        ctx.fillText(record.text, record.startX, record.startY);
      },
    },
  };

  // The record of a stroke ending at (endX, endY), in the ink of this moment.
  function strokeRecord(stroke, endX, endY) {
    return { type: state.currentTool, color: state.color, lineWidth: state.lineWidth, ...stroke, endX, endY };
  }

  function startDrawing(x, y) {
    if (!isInsideSelection(x, y)) return null;
    const stroke = TOOLS[state.currentTool].begin(x, y);
    return stroke && { kind: 'drawing', stroke };
  }

  function continueDrawing(stroke, positions) {
    const { x, y } = positions.at(-1);
    updateBrushCursor(x, y);
    const tool = TOOLS[state.currentTool];
    if (tool.grows) {
      const from = stroke.path.at(-1);
      for (const position of positions) tool.update(stroke, position.x, position.y);
      const layer = annotationLayer();
      setInk(layer, state.color, state.lineWidth);
      strokeThrough(layer, [from, ...positions]);
      return;
    }
    const scratch = document.createElement('canvas');
    scratch.width = layerWidth;
    scratch.height = layerHeight;
    const ctx = scratch.getContext('2d');
    ctx.scale(dpr, dpr);
    redrawAnnotationsTo(ctx);
    for (const position of positions) tool.update(stroke, position.x, position.y);
    drawRecord(ctx, strokeRecord(stroke, x, y));

    const layer = annotationLayer();
    clearCanvas(layer);
    layer.save();
    layer.setTransform(1, 0, 0, 1, 0, 0);
    layer.drawImage(scratch, 0, 0);
    layer.restore();
    releaseCanvas(scratch);
  }

  // The release point ends the stroke; the pen's path keeps only the points moved through.
  function finishDrawing(stroke, x, y) {
    state.annotations.push(strokeRecord(stroke, x, y));
    redrawAnnotations();
    return SELECTED;
  }

  function dropStroke() {
    redrawAnnotations();
    return SELECTED;
  }

  // The font of a text, in its box and on the canvas alike.
  function textFont(lineWidth) {
    return `${Math.max(lineWidth * 5, 16)}px 'Segoe UI', sans-serif`;
  }

  // Every drawing strokes and fills in its colour, with round caps and joins.
  function setInk(ctx, color, lineWidth) {
    ctx.strokeStyle = color;
    ctx.fillStyle = color;
    ctx.lineWidth = lineWidth;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
  }

  // One line from the first point through each of the others in turn.
  function strokeThrough(ctx, [first, ...rest]) {
    ctx.beginPath();
    ctx.moveTo(first.x, first.y);
    for (const point of rest) ctx.lineTo(point.x, point.y);
    ctx.stroke();
  }

  function drawRecord(ctx, record) {
    setInk(ctx, record.color, record.lineWidth);
    TOOLS[record.type].draw(ctx, record);
  }

  function redrawAnnotationsTo(ctx) {
    for (const record of state.annotations) drawRecord(ctx, record);
  }

  function redrawAnnotations() {
    const layer = annotationLayer();
    layer.clearRect(0, 0, pageWidth(annotationCanvas), pageHeight(annotationCanvas));
    redrawAnnotationsTo(layer);
  }

  function drawArrow(ctx, fx, fy, tx, ty, color, thickness) {
    const length = Math.hypot(tx - fx, ty - fy);
    // Past 40 px the head keeps growing with the width, so that a thick shaft (and its round cap)
    // stays inside it rather than hiding it.
    const head = Math.min(Math.max(3 * thickness, 12), 0.4 * length, Math.max(40, ARROW_HEAD_PER_WIDTH * thickness));
    const angle = Math.atan2(ty - fy, tx - fx);

    setInk(ctx, color, thickness);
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
    input.style.font = textFont(state.lineWidth);
    input.addEventListener('input', () => fitTextInput(input));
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
    fitTextInput(input);
    input.focus();
    state.textInput = { element: input, x, y };
  }

  // A text field is as wide as twenty letters of its font whatever it holds; the box is as wide
  // as its text instead (its CSS keeps a least width), with room for the caret.
  const textMeasure = (() => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 0; // only measures: no pixels to keep
    return canvas.getContext('2d');
  })();
  function fitTextInput(input) {
    textMeasure.font = input.style.font;
    const style = getComputedStyle(input);
    const frame = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) +
      parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
    input.style.width = `${Math.ceil(textMeasure.measureText(input.value).width + frame) + TEXT_CARET_ROOM}px`;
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

  function getFinalImage(s) {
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
    const image = canvas.toDataURL('image/png');
    releaseCanvas(canvas);
    return image;
  }

  // The image as it is when asked for, made once the picture is there: a copy asked for right
  // after the first drag waits for the decoding rather than being lost.
  async function finishedImage() {
    if (state.textInput) commitText();
    const selection = state.selection;
    await pictureDrawn;
    return getFinalImage(selection);
  }

  const ignore = () => {};

  async function upload() {
    const image = await finishedImage();
    if (image) window.electronAPI.uploadImage(image).catch(ignore);
  }

  async function copy() {
    const image = await finishedImage();
    if (image) window.electronAPI.copyImage(image).catch(ignore);
  }

  async function save() {
    const image = await finishedImage();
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
    if (event.ctrlKey && event.key === 'c' && !state.textInput) {
      if (!MODES[mode.kind].selectionInUse) copyAskedAt = event.timeStamp;
      else if (event.timeStamp >= selectionFinishedAt) copy();
    }
  }

  // ---- frosted panels ----

  // The web view draws no backdrop filter without its compositing, so the page makes the
  // panels' backdrop itself: per blur, one small blurred copy of the dimmed capture, made once
  // per capture after it is shown and laid under each panel's tint, fixed to the window.
  const FROST_SCALE = 1 / 8; // copy pixels per page pixel: cheap, and a wide blur loses nothing
  const FROST_DIM = 0.45; // the dim layer that lies behind the panels, outside the selection
  const FROSTS = [
    { property: '--frost-bars', blur: 40, saturation: 1.8 },
    { property: '--frost-label', blur: 16, saturation: 1 },
  ];
  const rootStyle = document.documentElement.style;
  let frostCapture = 0; // counts captures, so that a copy made for an earlier one is dropped

  // Halves the canvas until it reaches the copy's size, so that every capture pixel counts.
  function shrunkCapture(width, height) {
    let source = screenshotCanvas;
    let w = source.width;
    let h = source.height;
    const targetW = Math.max(1, Math.round(width * FROST_SCALE));
    const targetH = Math.max(1, Math.round(height * FROST_SCALE));
    do {
      w = Math.max(targetW, Math.round(w / 2));
      h = Math.max(targetH, Math.round(h / 2));
      const next = document.createElement('canvas');
      next.width = w;
      next.height = h;
      next.getContext('2d').drawImage(source, 0, 0, w, h);
      if (source !== screenshotCanvas) releaseCanvas(source);
      source = next;
    } while (w > targetW || h > targetH);
    return source;
  }

  // One pass of a box blur along rows (step 1) or columns (step width) of RGBA pixels,
  // edges repeated outwards.
  function boxBlurPass(pixels, width, height, radius, horizontal) {
    const out = new Uint8ClampedArray(pixels.length);
    const lines = horizontal ? height : width;
    const length = horizontal ? width : height;
    const step = horizontal ? 4 : width * 4;
    const size = 2 * radius + 1;
    for (let line = 0; line < lines; line++) {
      const base = horizontal ? line * width * 4 : line * 4;
      for (let channel = 0; channel < 4; channel++) {
        const at = (i) => pixels[base + Math.min(length - 1, Math.max(0, i)) * step + channel];
        let sum = 0;
        for (let i = -radius; i <= radius; i++) sum += at(i);
        for (let i = 0; i < length; i++) {
          out[base + i * step + channel] = sum / size;
          sum += at(i + radius + 1) - at(i - radius);
        }
      }
    }
    return out;
  }

  // Three box blurs in each direction come close to a Gaussian blur of this deviation.
  function gaussianBlur(pixels, width, height, deviation) {
    const radius = Math.max(1, Math.round((Math.sqrt(4 * deviation * deviation + 1) - 1) / 2));
    let out = pixels;
    for (let pass = 0; pass < 3; pass++) {
      out = boxBlurPass(out, width, height, radius, true);
      out = boxBlurPass(out, width, height, radius, false);
    }
    return out;
  }

  // The saturate() colour matrix of CSS filters.
  function saturate(pixels, amount) {
    if (amount === 1) return;
    const s = amount;
    for (let i = 0; i < pixels.length; i += 4) {
      const r = pixels[i];
      const g = pixels[i + 1];
      const b = pixels[i + 2];
      pixels[i] = (0.213 + 0.787 * s) * r + (0.715 - 0.715 * s) * g + (0.072 - 0.072 * s) * b;
      pixels[i + 1] = (0.213 - 0.213 * s) * r + (0.715 + 0.285 * s) * g + (0.072 - 0.072 * s) * b;
      pixels[i + 2] = (0.213 - 0.213 * s) * r + (0.715 - 0.715 * s) * g + (0.072 + 0.928 * s) * b;
    }
  }

  function makeFrost(width, height) {
    const small = shrunkCapture(width, height);
    const ctx = small.getContext('2d');
    ctx.fillStyle = `rgba(0, 0, 0, ${FROST_DIM})`;
    ctx.fillRect(0, 0, small.width, small.height);
    const dimmed = ctx.getImageData(0, 0, small.width, small.height);
    for (const frost of FROSTS) {
      const pixels = gaussianBlur(dimmed.data, small.width, small.height, frost.blur * FROST_SCALE);
      saturate(pixels, frost.saturation);
      ctx.putImageData(new ImageData(pixels, small.width, small.height), 0, 0);
      rootStyle.setProperty(frost.property, `url("${small.toDataURL('image/png')}")`);
    }
    releaseCanvas(small);
    rootStyle.setProperty('--frost-size', `${width}px ${height}px`);
  }

  // After the frame that shows the capture, so that it adds nothing to the time it takes.
  function scheduleFrost(width, height) {
    const capture = frostCapture;
    requestAnimationFrame(() => setTimeout(() => {
      if (capture === frostCapture) makeFrost(width, height);
    }, 0));
  }

  function clearFrost() {
    frostCapture++;
    for (const frost of FROSTS) rootStyle.removeProperty(frost.property);
  }

  // ---- the web view's own clipboard actions ----

  // The web view's own copy or cut would replace what the user has on the clipboard with the
  // page's empty text selection; on this page only the copy action writes the clipboard.
  function isClipboardWriteKey(event) {
    const key = event.key.toLowerCase();
    if (event.ctrlKey && (key === 'c' || key === 'x' || key === 'insert')) return true;
    return event.shiftKey && key === 'delete';
  }

  function refuseClipboardWriteKeys(event) {
    if (isClipboardWriteKey(event)) event.preventDefault();
  }

  // ---- wiring ----

  // Handlers that must not reach the document's click handling (which closes the palette).
  function onOwnClick(element, handler) {
    element.addEventListener('click', (event) => {
      event.stopPropagation();
      handler();
    });
  }

  window.electronAPI.onScreenshot(onCapture, onCaptureStart);
  window.electronAPI.overlayReady().catch(ignore);

  // The window is given the focus only with a capture shown beneath it: the dim goes up at once,
  // before the record comes.
  window.addEventListener('focus', startFromInput);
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
  // Capturing, so that it sees the keys of an open text box too.
  window.addEventListener('keydown', refuseClipboardWriteKeys, true);
  // A closed overlay's document may wait long for a collection; its screen-sized canvases
  // should not hold their memory meanwhile.
  window.addEventListener('pagehide', releaseCanvases);
})();
