import { withHost } from './core.js'

// handler receives {event, payload, windowLabel}; resolves with the function that stops listening.
export function listen(event, handler) {
  return withHost((host) => host.listen(event, handler))
}

// To every window.
export function emit(event, payload) {
  return withHost((host) => host.emit(event, payload))
}

// To the windows of one label.
export function emitTo(label, event, payload) {
  return withHost((host) => host.emitTo(label, event, payload))
}
