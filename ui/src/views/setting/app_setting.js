import { dialog, invoke } from '@/bridge/index.js'

// The members that the page offers as a choice of values.
export const choiceSettings = [
  {
    key: 'auto_update',
    label: '更新方式',
    choices: [{ value: 'silent', label: '自动更新' }, { value: 'prompt', label: '提示更新' }],
  },
  {
    key: 'main_close',
    label: '关闭主面板',
    choices: [{ value: 'minimizable', label: '最小化程序' }, { value: 'close', label: '退出程序' }],
  },
]

// The members of the settings record that this page edits.
export function settingOf(conf) {
  return { cad_program: conf.cad_program, auto_update: conf.auto_update, main_close: conf.main_close }
}

// Resolves with the chosen program, or null when the dialog was cancelled.
export function chooseCadProgram() {
  return dialog.open({ multiple: false, filters: [{ name: 'CAD程序', extensions: ['exe'] }] })
}

// The record is read again at the moment of saving, so that whatever else changed it since the
// page opened (the window's size) is sent back as it now is.
export async function saveSetting(setting) {
  const conf = await invoke('read_app_conf')
  await invoke('update_app_conf', { data: { ...conf, ...settingOf(setting) }, label: 'main' })
}
