import { createWindow, getWindow, insideHost, listen } from '@/bridge/index.js'
import { useWhileMounted } from '@/utils/while_mounted.js'

export const feedbackLabel = 'feedback_window'

// Brings an open feedback window forward, or opens it.
export async function showFeedbackWindow() {
  const open = await getWindow(feedbackLabel)
  if (open) {
    await open.unminimize()
    await open.setFocus()
    return
  }
  await createWindow(feedbackLabel, {
    url: '#/feedback',
    title: '反馈意见',
    width: 800,
    height: 600,
    resizable: false,
    center: true,
    minimizable: false,
    visible: true,
    skipTaskbar: true,
    alwaysOnTop: true,
  })
}

// The host's window menu asks the main layout for the about dialog and the feedback window;
// the payloads carry nothing. Resolves with the function that stops both listeners.
export async function listenMenuEvents(openAbout) {
  if (!insideHost()) return () => {}
  const stops = await Promise.all([
    listen('show_about_window', () => openAbout()),
    listen('show_feedback_window', () => {
      showFeedbackWindow().catch((error) => console.error('feedback window:', error))
    }),
  ])
  return () => stops.forEach((stop) => stop())
}

// Listens while the calling component is mounted.
export function useMenuEvents(openAbout) {
  useWhileMounted(() => listenMenuEvents(openAbout))
}
