// test bridge
window.electronAPI = {};
