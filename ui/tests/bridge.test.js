import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  createWindow, currentWindow, dialog, emit, emitTo, getWindow, invoke, listen, onResized,
} from '@/bridge/index.js'
import { installFakeHost, removeFakeHost } from './fake_host.js'

afterEach(removeFakeHost)

describe('commands', () => {
  it('passes the command and its arguments and resolves with the answer', async () => {
    const host = installFakeHost({ answers: { update_app_conf: (args) => Promise.resolve(args.data.debug) } })
    await expect(invoke('update_app_conf', { data: { debug: true }, label: 'main' })).resolves.toBe(true)
    expect(host.calls).toEqual([{ command: 'update_app_conf', args: { data: { debug: true }, label: 'main' } }])
  })

  it('sends an empty argument object when none is given', async () => {
    const host = installFakeHost({ answers: { init_process: null } })
    await invoke('init_process')
    expect(host.calls[0].args).toEqual({})
  })

  it("rejects with the host's text", async () => {
    installFakeHost()
    await expect(invoke('nope')).rejects.toBe('command nope not found')
  })

  it('rejects with a text when the page is not inside the host', async () => {
    await expect(invoke('read_app_conf')).rejects.toBeTypeOf('string')
    await expect(listen('x', () => {})).rejects.toBeTypeOf('string')
  })
})

describe('events', () => {
  it('delivers events to the handler until it stops listening', async () => {
    const host = installFakeHost()
    const handler = vi.fn()
    const unlisten = await listen('show_about_window', handler)
    host.fire('show_about_window', '')
    unlisten()
    host.fire('show_about_window', '')
    expect(handler).toHaveBeenCalledTimes(1)
    expect(handler).toHaveBeenCalledWith({ event: 'show_about_window', payload: '', windowLabel: 'main' })
  })

  it('emits to every window or to one label', async () => {
    const host = installFakeHost()
    await emit('login_success', { login_type: 'manual' })
    await emitTo('main', 'logout_success', null)
    expect(host.emitted).toEqual([
      { event: 'login_success', payload: { login_type: 'manual' } },
      { target: 'main', event: 'logout_success', payload: null },
    ])
  })

  it('hands the size of a resize to its handler', async () => {
    const host = installFakeHost()
    const sizes = []
    await onResized((size) => sizes.push(size))
    host.fire('framework://resized', { width: 1600, height: 1000 })
    expect(sizes).toEqual([{ width: 1600, height: 1000 }])
  })
})

describe('windows', () => {
  const ok = () => Promise.resolve(null)
  const windowOps = ['create', 'show', 'hide', 'unminimize', 'minimize', 'toggle_maximize', 'set_focus', 'close', 'start_dragging']
  const answers = Object.fromEntries(windowOps.map((op) => [`framework:window|${op}`, ok]))

  it('looks a window up by label', async () => {
    installFakeHost({
      answers: { 'framework:window|exists': ({ label }) => Promise.resolve(label === 'feedback_window') },
    })
    expect((await getWindow('feedback_window')).label).toBe('feedback_window')
    expect(await getWindow('report_window')).toBeNull()
  })

  it('creates a window with only the options the framework knows', async () => {
    const host = installFakeHost({ answers })
    const created = await createWindow('feedback_window', {
      url: '#/feedback', title: '反馈意见', width: 800, height: 600, resizable: false, center: true,
      minimizable: false, visible: true, skipTaskbar: true, alwaysOnTop: true, maximized: undefined, colour: 'red',
    })
    expect(created.label).toBe('feedback_window')
    expect(host.calls).toEqual([{
      command: 'framework:window|create',
      args: {
        label: 'feedback_window', url: '#/feedback', title: '反馈意见', width: 800, height: 600,
        resizable: false, center: true, minimizable: false, visible: true, skipTaskbar: true, alwaysOnTop: true,
      },
    }])
  })

  it.each([
    ['show', 'show'], ['hide', 'hide'], ['unminimize', 'unminimize'], ['minimize', 'minimize'],
    ['toggleMaximize', 'toggle_maximize'], ['setFocus', 'set_focus'], ['close', 'close'],
    ['startDragging', 'start_dragging'],
  ])('%s names the window it acts on', async (method, op) => {
    const host = installFakeHost({ label: 'feedback_window', answers })
    await currentWindow()[method]()
    expect(host.calls).toEqual([{ command: `framework:window|${op}`, args: { label: 'feedback_window' } }])
  })

  it('passes a failed operation on as a rejection', async () => {
    installFakeHost({ answers: { 'framework:window|close': () => Promise.reject('window not found') } })
    await expect(currentWindow().close()).rejects.toBe('window not found')
  })
})

describe('dialogs', () => {
  it('asks with its texts and resolves with the answer', async () => {
    const host = installFakeHost({ answers: { 'framework:dialog|confirm': false } })
    const options = { title: '提示', kind: 'warning', okLabel: '确定', cancelLabel: '取消' }
    await expect(dialog.confirm('你确定要关闭吗?', options)).resolves.toBe(false)
    expect(host.calls[0].args).toEqual({ ...options, message: '你确定要关闭吗?' })
  })

  it('opens a file dialog with its filters and resolves with null when cancelled', async () => {
    const host = installFakeHost({ answers: { 'framework:dialog|open': null } })
    const options = { multiple: false, filters: [{ name: 'CAD程序', extensions: ['exe'] }] }
    await expect(dialog.open(options)).resolves.toBeNull()
    expect(host.calls[0]).toEqual({ command: 'framework:dialog|open', args: options })
  })
})
