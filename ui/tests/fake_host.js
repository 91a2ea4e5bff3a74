// A stand-in for the script interface the host injects: records every call and answers commands
// from a table; listeners can be fired by hand.
export function installFakeHost({ label = 'main', answers = {} } = {}) {
  const host = {
    windowLabel: label,
    calls: [],
    listeners: new Map(),
    emitted: [],
    invoke(command, args = {}) {
      host.calls.push({ command, args })
      if (!(command in answers)) return Promise.reject(`command ${command} not found`)
      const answer = answers[command]
      return typeof answer === 'function' ? answer(args) : Promise.resolve(answer)
    },
    listen(event, handler) {
      const handlers = host.listeners.get(event) ?? new Set()
      handlers.add(handler)
      host.listeners.set(event, handlers)
      return Promise.resolve(() => handlers.delete(handler))
    },
    emit(event, payload) {
      host.emitted.push({ event, payload })
      return Promise.resolve()
    },
    emitTo(target, event, payload) {
      host.emitted.push({ target, event, payload })
      return Promise.resolve()
    },
    fire(event, payload, windowLabel = label) {
      for (const handler of host.listeners.get(event) ?? []) handler({ event, payload, windowLabel })
    },
  }
  window.__FRAMEWORK__ = host
  return host
}

export function removeFakeHost() {
  delete window.__FRAMEWORK__
}
