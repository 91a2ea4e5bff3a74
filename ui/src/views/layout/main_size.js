import { currentLabel, insideHost, invoke, onResized } from '@/bridge/index.js'
import { useWhileMounted } from '@/utils/while_mounted.js'

// Keeps the last size of "main" in the settings, unless it is below the record's minimum size.
// Resolves with whether it wrote.
export async function storeMainSize({ width, height }) {
  const conf = await invoke('read_app_conf')
  if (width < conf.min_width || height < conf.min_height) return false
  await invoke('update_app_conf', { data: { ...conf, main_width: width, main_height: height }, label: 'main' })
  return true
}

// Stores every new size of the window "main" while the calling component is mounted in it.
export function useMainSize() {
  useWhileMounted(async () => {
    if (!insideHost() || currentLabel() !== 'main') return () => {}
    return onResized((size) => {
      storeMainSize(size).catch((reason) => console.warn('main size not stored:', reason))
    })
  })
}
