import { afterEach, describe, expect, it } from 'vitest'
import { readAppConf } from '@/utils/app_conf.js'
import { installFakeHost, removeFakeHost } from './fake_host.js'

const record = (debug) => ({
  auto_update: 'silent', isinit: true, debug, cad_program: '', main_close: 'minimizable',
  main_width: 1440, main_height: 900, min_width: 1440, min_height: 900,
})

// Whether the page's default action for each event still happens.
function blocked() {
  const press = (init) => !window.dispatchEvent(new KeyboardEvent('keydown', { cancelable: true, ...init }))
  return {
    f12: press({ keyCode: 123 }),
    f12ByName: press({ key: 'F12' }),
    otherKey: press({ keyCode: 122, key: 'F11' }),
    contextMenu: !document.body.dispatchEvent(new MouseEvent('contextmenu', { cancelable: true, bubbles: true })),
  }
}

afterEach(async () => {
  // leave the page unlocked for the next case
  installFakeHost({ answers: { read_app_conf: record(true) } })
  await readAppConf()
  removeFakeHost()
})

describe('readAppConf', () => {
  it.each([
    ['debug off', record(false), true],
    ['debug on', record(true), false],
    ['debug not exactly true', { ...record(false), debug: 'true' }, true],
  ])('%s', async (_name, conf, locked) => {
    const host = installFakeHost({ answers: { read_app_conf: conf } })
    await expect(readAppConf()).resolves.toEqual(conf)
    expect(host.calls).toEqual([{ command: 'read_app_conf', args: {} }])
    expect(blocked()).toEqual({ f12: locked, f12ByName: locked, otherKey: false, contextMenu: locked })
  })

  it('locks the page when the host does not answer', async () => {
    installFakeHost()
    await expect(readAppConf()).resolves.toBeNull()
    expect(blocked()).toMatchObject({ f12: true, contextMenu: true })
  })

  it('follows the latest record when called again', async () => {
    installFakeHost({ answers: { read_app_conf: record(false) } })
    await readAppConf()
    await readAppConf()
    installFakeHost({ answers: { read_app_conf: record(true) } })
    await readAppConf()
    expect(blocked()).toMatchObject({ f12: false, contextMenu: false })
  })
})
