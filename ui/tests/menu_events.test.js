import { afterEach, describe, expect, it, vi } from 'vitest'
import { createApp, defineComponent, h, nextTick } from 'vue'
import { useMenuEvents } from '@/views/layout/menu_events.js'
import { installFakeHost, removeFakeHost } from './fake_host.js'

afterEach(removeFakeHost)

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

// Mounts a component that listens as the main layout does.
function mountListener(openAbout) {
  const element = document.createElement('div')
  const app = createApp(defineComponent({
    setup() {
      useMenuEvents(openAbout)
      return () => h('div')
    },
  }))
  app.mount(element)
  return app
}

const operations = (host) => host.calls.map(({ command, args }) => [command, args])

describe('the window menu’s events in the main layout', () => {
  it('opens the about dialog while mounted and stops listening once unmounted', async () => {
    const host = installFakeHost()
    const openAbout = vi.fn()
    const app = mountListener(openAbout)
    await settle()
    host.fire('show_about_window', '')
    expect(openAbout).toHaveBeenCalledTimes(1)

    app.unmount()
    host.fire('show_about_window', '')
    host.fire('show_feedback_window', '')
    await settle()
    expect(openAbout).toHaveBeenCalledTimes(1)
    expect(host.calls).toEqual([])
  })

  it('removes listeners that arrive after an unmount', async () => {
    const host = installFakeHost()
    const app = mountListener(() => {})
    app.unmount()
    await settle()
    expect([...host.listeners.values()].every((handlers) => handlers.size === 0)).toBe(true)
  })

  it('opens the feedback window when none is open', async () => {
    const host = installFakeHost({ answers: { 'framework:window|exists': false, 'framework:window|create': null } })
    mountListener(() => {})
    await settle()
    host.fire('show_feedback_window', '')
    await settle()
    expect(operations(host)).toEqual([
      ['framework:window|exists', { label: 'feedback_window' }],
      ['framework:window|create', {
        label: 'feedback_window', url: '#/feedback', title: '反馈意见', width: 800, height: 600, center: true,
        resizable: false, minimizable: false, visible: true, skipTaskbar: true, alwaysOnTop: true,
      }],
    ])
  })

  it('brings an open feedback window back and focuses it', async () => {
    const host = installFakeHost({
      answers: { 'framework:window|exists': true, 'framework:window|unminimize': null, 'framework:window|set_focus': null },
    })
    mountListener(() => {})
    await settle()
    host.fire('show_feedback_window', '')
    await settle()
    await nextTick()
    expect(operations(host)).toEqual([
      ['framework:window|exists', { label: 'feedback_window' }],
      ['framework:window|unminimize', { label: 'feedback_window' }],
      ['framework:window|set_focus', { label: 'feedback_window' }],
    ])
  })
})
