// Page-side bridge to the native commands: the pages call electronAPI, never __HOST__.
// Adds exactly one global name, electronAPI.
(() => {
  const core = window.__HOST__.core;
  const events = window.__HOST__.event;
  const invoke = core.invoke.bind(core);
  const listen = events.listen.bind(events);

  // The native side answers overlay_ready by sending screenshot-meta at once, so
  // overlay_ready goes out only after every screenshot listener is confirmed.
  let screenshotListenersReady = Promise.resolve();

  function recordOf(meta) {
    return {
      width: meta.width,
      height: meta.height,
      scaleFactor: meta.scale_factor,
      safeBottom: meta.safe_bottom,
      safeTop: meta.safe_top,
    };
  }

  // `onStart`, when given, gets the record without its bytes as soon as the meta arrives, before
  // the fetch: the window may already take input over the capture shown beneath the page.
  function onScreenshot(callback, onStart) {
    const registration = listen('screenshot-meta', async (event) => {
      const meta = event.payload;
      if (onStart) onStart(recordOf(meta));
      let buffer;
      try {
        buffer = await invoke('get_screenshot_data');
      } catch (error) {
        console.error('Erro ao buscar screenshot:', error);
        return;
      }
      callback({ buffer, ...recordOf(meta) });
    });
    const earlier = screenshotListenersReady;
    screenshotListenersReady = Promise.all([earlier, registration]);
  }

  window.electronAPI = {
    selectionComplete: (rect) => invoke('selection_complete', { rect }),
    selectionCancel: () => invoke('selection_cancel'),
    onScreenshot,
    overlayReady: () => screenshotListenersReady.then(() => invoke('overlay_ready')),
    showOverlay: () => invoke('show_overlay'),
    overlayDimmed: () => invoke('overlay_dimmed'),
    uploadImage: (dataUrl) => invoke('upload_image', { dataUrl }),
    saveImage: (dataUrl) => invoke('save_image', { dataUrl }),
    copyImage: (dataUrl) => invoke('copy_image', { dataUrl }),
    getConfig: () => invoke('get_config'),
    saveConfig: (data) => invoke('save_config', { data }),
    getVersion: () => invoke('get_version'),
    openSite: () => invoke('open_site'),
  };
})();
