import { afterEach, describe, expect, it } from 'vitest'
import AppSetting from '@/views/setting/AppSetting.vue'
import { installFakeHost, removeFakeHost } from './fake_host.js'
import { mount, settle } from './mount.js'

const opened = {
  auto_update: 'silent', isinit: true, debug: true, cad_program: 'C:/CAD/acad.exe', main_close: 'minimizable',
  main_width: 1440, main_height: 900, min_width: 1440, min_height: 900,
}
// what the host holds by the time the user saves: the window was resized meanwhile
const atSave = { ...opened, main_width: 1700, main_height: 1000 }

let page = null
afterEach(() => {
  page?.unmount()
  page = null
  document.body.innerHTML = ''
  removeFakeHost()
})

async function openPage({ chosen = null, update = null } = {}) {
  const records = [opened, atSave]
  const host = installFakeHost({
    answers: {
      read_app_conf: () => Promise.resolve({ ...(records.shift() ?? atSave) }),
      update_app_conf: update,
      'framework:dialog|open': chosen,
    },
  })
  page = mount(AppSetting)
  await settle()
  return host
}

const checkedLabel = (group) => page.find(group).querySelector('.is-checked')?.textContent.trim()
const click = async (element) => {
  element.click()
  await settle()
  await settle()
}
const choose = (group, label) => click([...page.find(group).querySelectorAll('label')]
  .find((choice) => choice.textContent.trim() === label))
const updates = (host) => host.calls.filter(({ command }) => command === 'update_app_conf').map(({ args }) => args)

describe('the settings page', () => {
  it('shows the three settings of the record it reads at its start', async () => {
    const host = await openPage()
    expect(host.calls).toEqual([{ command: 'read_app_conf', args: {} }])
    expect(page.find('cad_program').value).toBe('C:/CAD/acad.exe')
    expect(checkedLabel('auto_update')).toBe('自动更新')
    expect(checkedLabel('main_close')).toBe('最小化程序')
    expect(page.find('auto_update').textContent).toContain('提示更新')
    expect(page.find('main_close').textContent).toContain('退出程序')
  })

  it('saves the record read again with its three members replaced', async () => {
    const host = await openPage({ chosen: 'D:/AutoCAD 2024/acad.exe' })
    await click(page.find('choose_cad_program'))
    await choose('auto_update', '提示更新')
    await choose('main_close', '退出程序')
    await click(page.find('save'))

    expect(host.calls.find(({ command }) => command === 'framework:dialog|open').args)
      .toEqual({ multiple: false, filters: [{ name: 'CAD程序', extensions: ['exe'] }] })
    expect(updates(host)).toEqual([{
      data: { ...atSave, cad_program: 'D:/AutoCAD 2024/acad.exe', auto_update: 'prompt', main_close: 'close' },
      label: 'main',
    }])
    expect(document.body.textContent).toContain('设置完成，重启后全面生效')
  })

  it('keeps the program when the file dialog is cancelled', async () => {
    const host = await openPage({ chosen: null })
    await click(page.find('choose_cad_program'))
    await click(page.find('save'))
    expect(updates(host)[0].data.cad_program).toBe('C:/CAD/acad.exe')
  })

  it('offers no saving when the host gives no record', async () => {
    installFakeHost()
    page = mount(AppSetting)
    await settle()
    expect(page.find('save').disabled).toBe(true)
  })

  it('does not report success when the host refuses the settings', async () => {
    await openPage({ update: () => Promise.reject('invalid args') })
    await click(page.find('save'))
    expect(document.body.textContent).not.toContain('设置完成')
    expect(document.body.textContent).toContain('invalid args')
  })
})
