import { invoke } from '@/bridge/index.js'

const devToolsKeyCode = 123

function blockDevToolsKey(event) {
  if (event.keyCode === devToolsKeyCode || event.key === 'F12') event.preventDefault()
}

function blockContextMenu(event) {
  event.preventDefault()
}

// Outside debug mode the user gets no developer tools and no context menu. The same handler
// objects are added each time, so the DOM keeps at most one of each.
function applyDebug(debug) {
  const change = debug ? 'removeEventListener' : 'addEventListener'
  window[change]('keydown', blockDevToolsKey, true)
  window[change]('contextmenu', blockContextMenu, true)
}

// Asks the host for its settings record and applies its debug switch. Resolves with the record,
// or with null when the host does not answer; without a record the page stays locked.
export async function readAppConf() {
  let conf = null
  try {
    conf = await invoke('read_app_conf')
  } catch (reason) {
    console.warn('read_app_conf failed:', reason)
  }
  applyDebug(conf?.debug === true)
  return conf
}
