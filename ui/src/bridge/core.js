// Host commands and framework operations over the script interface that the host injects into
// every page it serves. The interface is looked up at each call, so a page outside the host gets
// a rejected promise rather than a failure at import time.

const unavailable = 'host interface unavailable'

export function hostInterface() {
  return globalThis.window?.__FRAMEWORK__ ?? null
}

export function insideHost() {
  return hostInterface() !== null
}

// Calls use(host) with the script interface, or rejects like the host does: with a text.
export function withHost(use) {
  const host = hostInterface()
  if (!host) return Promise.reject(unavailable)
  return use(host)
}

export function invoke(command, args = {}) {
  return withHost((host) => host.invoke(command, args))
}

export function callOperation(group, operation, args = {}) {
  return invoke(`framework:${group}|${operation}`, args)
}

// The label of the window this page runs in, or null outside the host.
export function currentLabel() {
  return hostInterface()?.windowLabel ?? null
}
