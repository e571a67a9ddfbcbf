// __HOST__: the shell's page API, installed in every page before the page's own scripts run.
// Commands and the shell's own operations travel as POST requests on the command scheme; the
// native side finds the calling window by its web view, never by anything sent from here.
(() => {
  'use strict';
  const IPC = 'vistrel-ipc://localhost/';
  const SHELL = '__shell/';
  // Taken before any page script could replace it.
  const post = window.fetch.bind(window);
  const listeners = new Map();  // event name -> Map(listener id -> handler)
  let nextId = 1;

  const errorText = (failure) => (failure instanceof Error ? failure.message : String(failure));

  async function call(path, args) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let response;
    try {
      response = await post(IPC + path, {
        method: 'POST',
        headers: { 'Content-Type': raw ? 'application/octet-stream' : 'application/json' },
        body: raw ? args : JSON.stringify(args === undefined ? {} : args),
      });
    } catch (failure) {
      throw errorText(failure);
    }
    const type = response.headers.get('Content-Type') || '';
    if (response.ok && type.startsWith('application/octet-stream')) return response.arrayBuffer();
    const text = await response.text();
    let value = text;
    try {
      value = text === '' ? null : JSON.parse(text);
    } catch (_) {
      // not JSON: the text itself
    }
    if (!response.ok) throw value;
    return value;
  }

  const invoke = (name, args) => call(encodeURIComponent(name), args);
  const shell = (operation, args) => call(SHELL + operation, args);

  function forget(event, id) {
    const handlers = listeners.get(event);
    if (!handlers || !handlers.delete(id)) return false;
    if (handlers.size === 0) listeners.delete(event);
    return true;
  }

  // Resolves once the native side has recorded the listener, so whatever the page asks for
  // next may already send this event.
  async function listen(event, handler) {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    try {
      await shell('event.listen', { event, id });
    } catch (failure) {
      forget(event, id);
      throw failure;
    }
    return () => {
      if (forget(event, id)) shell('event.unlisten', { event, id }).catch(() => {});
    };
  }

  // Called by the native side with each event for this page.
  function deliver(event, payload) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event, id, payload });
      } catch (failure) {
        setTimeout(() => { throw failure; });
      }
    }
  }

  const currentWindow = Object.freeze({
    close: () => shell('window.close'),
    hide: () => shell('window.hide'),
    show: () => shell('window.show'),
    setFocus: () => shell('window.setFocus'),
    setIgnoreCursorEvents: (ignore) => shell('window.setIgnoreCursorEvents', { ignore: Boolean(ignore) }),
  });

  const host = {
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen }),
    window: Object.freeze({ getCurrentWindow: () => currentWindow }),
  };
  Object.defineProperty(host, '__deliver', { value: deliver });
  Object.defineProperty(window, '__HOST__', { value: Object.freeze(host), enumerable: true });
})();
