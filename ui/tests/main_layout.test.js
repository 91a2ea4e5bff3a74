import { afterEach, expect, it, vi } from 'vitest'
import { createApp } from 'vue'
import ElementPlus from 'element-plus'
import App from '@/App.vue'
import { makeRouter } from '@/router/index.js'
import { installFakeHost, removeFakeHost } from './fake_host.js'
import { settle } from './mount.js'

afterEach(() => {
  document.body.innerHTML = ''
  removeFakeHost()
})

it('leads from the first page to the settings page inside the main layout', async () => {
  const host = installFakeHost({
    answers: { init_process: null, read_app_conf: { cad_program: '', auto_update: 'silent', main_close: 'close', debug: true } },
  })
  const element = document.createElement('div')
  document.body.append(element)
  const router = makeRouter()
  const app = createApp(App).use(router).use(ElementPlus)
  app.mount(element)
  await router.push('/')
  await settle()
  expect(element.querySelector('[data-test="titlebar-close"]')).not.toBeNull()
  expect(host.calls.filter((c) => c.command === 'init_process')).toEqual([{ command: 'init_process', args: {} }])

  element.querySelector('[data-test="to_setting"]').click()
  await vi.waitFor(() => expect(router.currentRoute.value.name).toBe('setting'))
  await settle()
  expect(element.querySelector('[data-test="titlebar-close"]')).not.toBeNull()
  expect(element.querySelector('[data-test="save"]')).not.toBeNull()
  app.unmount()
})
