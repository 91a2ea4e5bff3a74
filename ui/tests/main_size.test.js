import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { storeMainSize, useMainSize } from '@/views/layout/main_size.js'
import { installFakeHost, removeFakeHost } from './fake_host.js'
import { mount, settle } from './mount.js'

const record = {
  auto_update: 'prompt', isinit: true, debug: false, cad_program: '/opt/cad/acad.exe', main_close: 'close',
  main_width: 1500, main_height: 950, min_width: 1440, min_height: 900,
}

// A host whose settings live in memory, so that successive writes can be seen.
function settingsHost(label = 'main') {
  let stored = { ...record }
  const host = installFakeHost({
    label,
    answers: {
      read_app_conf: () => Promise.resolve({ ...stored }),
      update_app_conf: ({ data }) => { stored = data; return Promise.resolve(null) },
    },
  })
  return { host, stored: () => stored, writes: () => host.calls.filter((c) => c.command === 'update_app_conf') }
}

afterEach(removeFakeHost)

describe('storing the size of "main"', () => {
  it.each([
    ['at the minimum', 1440, 900, true],
    ['above it', 1920, 1080, true],
    ['one below in width', 1439, 1080, false],
    ['one below in height', 1920, 899, false],
    ['below in both', 800, 600, false],
  ])('%s', async (_name, width, height, written) => {
    const { writes } = settingsHost()
    await expect(storeMainSize({ width, height })).resolves.toBe(written)
    expect(writes()).toEqual(written
      ? [{ command: 'update_app_conf', args: { data: { ...record, main_width: width, main_height: height }, label: 'main' } }]
      : [])
  })
})

describe('the main layout’s resize listener', () => {
  const Listener = defineComponent({
    setup() {
      useMainSize()
      return () => h('div')
    },
  })

  it('stores each resize until the layout unmounts', async () => {
    const { host, stored, writes } = settingsHost()
    const layout = mount(Listener)
    await settle()
    host.fire('framework://resized', { width: 1600, height: 1000 })
    host.fire('framework://resized', { width: 1700, height: 1100 })
    await settle()
    await settle()
    expect(stored()).toEqual({ ...record, main_width: 1700, main_height: 1100 })

    layout.unmount()
    host.fire('framework://resized', { width: 1800, height: 1200 })
    await settle()
    expect(writes()).toHaveLength(2)
  })

  it('does not listen in another window', async () => {
    const { host } = settingsHost('feedback_window')
    const layout = mount(Listener)
    await settle()
    expect(host.listeners.size).toBe(0)
    layout.unmount()
  })
})
