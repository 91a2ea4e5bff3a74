import { AppWindow, dialog, invoke } from '@/bridge/index.js'

export const mainWindow = new AppWindow('main')

const closeQuestion = '你确定要关闭吗?'
const closeQuestionOptions = { title: '提示', kind: 'warning', okLabel: '确定', cancelLabel: '取消' }

// The title bar's close button. With main_close "close" the user is asked, and on OK the window
// is destroyed at once: no close request is raised, so the host does not ask a second time. Any
// other setting, or no answer from the host, hides the window to the tray as the host's own close
// rule does.
export async function closeMainWindow() {
  let mainClose = null
  try {
    mainClose = (await invoke('read_app_conf'))?.main_close
  } catch (reason) {
    console.warn('read_app_conf failed:', reason)
  }
  if (mainClose !== 'close') return mainWindow.hide()
  if (await dialog.confirm(closeQuestion, closeQuestionOptions)) return mainWindow.close()
}
