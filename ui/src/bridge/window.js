import { callOperation, currentLabel } from './core.js'
import { listen } from './event.js'

export const resizedEvent = 'framework://resized'

// Options a new window takes, in the framework's names; anything else is not sent.
const createOptions = [
  'url', 'title', 'width', 'height', 'minWidth', 'minHeight', 'center', 'resizable',
  'minimizable', 'maximizable', 'visible', 'decorations', 'skipTaskbar', 'alwaysOnTop', 'focus',
  'maximized',
]

// A window of the application, named by its label; it holds no state of its own, so a handle to
// a window that has closed simply gets rejections.
export class AppWindow {
  constructor(label) {
    this.label = label
  }

  #op(operation) {
    return callOperation('window', operation, { label: this.label })
  }

  show() { return this.#op('show') }
  hide() { return this.#op('hide') }
  unminimize() { return this.#op('unminimize') }
  minimize() { return this.#op('minimize') }
  maximize() { return this.#op('maximize') }
  unmaximize() { return this.#op('unmaximize') }
  toggleMaximize() { return this.#op('toggle_maximize') }
  setFocus() { return this.#op('set_focus') }
  // Destroys the window without a close request.
  close() { return this.#op('close') }
  startDragging() { return this.#op('start_dragging') }
  isVisible() { return this.#op('is_visible') }
  isMaximized() { return this.#op('is_maximized') }
  innerSize() { return this.#op('inner_size') }
}

// The window this page runs in.
export function currentWindow() {
  return new AppWindow(currentLabel())
}

// Resolves with the window of that label, or null when none is open.
export async function getWindow(label) {
  const exists = await callOperation('window', 'exists', { label })
  return exists ? new AppWindow(label) : null
}

// url is a route of this application ("#/feedback") or an address of its own.
export async function createWindow(label, options = {}) {
  const args = { label }
  for (const key of createOptions) {
    if (options[key] !== undefined) args[key] = options[key]
  }
  await callOperation('window', 'create', args)
  return new AppWindow(label)
}

// handler({width, height}) runs whenever the window of this page is resized.
export function onResized(handler) {
  return listen(resizedEvent, (message) => handler(message.payload))
}
