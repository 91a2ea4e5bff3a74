import { callOperation } from './core.js'

// options: {title, kind: 'info' | 'warning' | 'error', okLabel, cancelLabel}; resolves true on OK.
export function confirm(message, options = {}) {
  return callOperation('dialog', 'confirm', { ...options, message })
}

// Like confirm, with Yes and No.
export function ask(message, options = {}) {
  return callOperation('dialog', 'ask', { ...options, message })
}

export function message(text, options = {}) {
  return callOperation('dialog', 'message', { ...options, message: text })
}

// options: {title, multiple, directory, filters: [{name, extensions}], defaultPath};
// resolves with a path, a list of paths or null when cancelled.
export function open(options = {}) {
  return callOperation('dialog', 'open', options)
}

// Resolves with the chosen path or null.
export function save(options = {}) {
  return callOperation('dialog', 'save', options)
}
