export { invoke, callOperation, currentLabel, insideHost } from './core.js'
export { listen, emit, emitTo } from './event.js'
export { AppWindow, currentWindow, getWindow, createWindow, onResized, resizedEvent } from './window.js'
export * as dialog from './dialog.js'
