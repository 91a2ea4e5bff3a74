import { afterEach, describe, expect, it } from 'vitest'
import TitleBar from '@/views/layout/TitleBar.vue'
import { installFakeHost, removeFakeHost } from './fake_host.js'
import { mount, settle } from './mount.js'

const record = (main_close) => ({
  auto_update: 'silent', isinit: true, debug: false, cad_program: '', main_close,
  main_width: 1440, main_height: 900, min_width: 1440, min_height: 900,
})

const windowOps = ['hide', 'close', 'minimize', 'toggle_maximize', 'start_dragging']
const okOps = Object.fromEntries(windowOps.map((op) => [`framework:window|${op}`, null]))

let bar = null
afterEach(() => {
  bar?.unmount()
  bar = null
  removeFakeHost()
})

async function press(name, answers) {
  const host = installFakeHost({ answers: { ...okOps, ...answers } })
  bar = mount(TitleBar)
  bar.find(name).dispatchEvent(new MouseEvent(name === 'drag' ? 'mousedown' : 'click', { bubbles: true, button: 0 }))
  await settle()
  return host.calls.map(({ command, args }) => [command, args])
}

const readConf = ['read_app_conf', {}]
const question = ['framework:dialog|confirm', {
  message: '你确定要关闭吗?', title: '提示', kind: 'warning', okLabel: '确定', cancelLabel: '取消',
}]
const onMain = (op) => [`framework:window|${op}`, { label: 'main' }]

describe('the title bar’s close button', () => {
  it.each([
    ['asks and closes on OK', record('close'), true, [readConf, question, onMain('close')]],
    ['asks and keeps the window on Cancel', record('close'), false, [readConf, question]],
    ['hides when minimizable', record('minimizable'), true, [readConf, onMain('hide')]],
    ['hides on a setting that is not exactly "close"', record('Close'), true, [readConf, onMain('hide')]],
  ])('%s', async (_name, conf, answer, calls) => {
    expect(await press('titlebar-close', { read_app_conf: conf, 'framework:dialog|confirm': answer })).toEqual(calls)
  })

  it('hides when the host gives no settings', async () => {
    expect(await press('titlebar-close', { read_app_conf: () => Promise.reject('no settings') }))
      .toEqual([readConf, onMain('hide')])
  })
})

describe('the title bar’s window buttons', () => {
  it.each([
    ['titlebar-minimize', 'minimize'],
    ['titlebar-maximize', 'toggle_maximize'],
    ['drag', 'start_dragging'],
  ])('%s acts on "main"', async (name, op) => {
    expect(await press(name, {})).toEqual([onMain(op)])
  })
})
