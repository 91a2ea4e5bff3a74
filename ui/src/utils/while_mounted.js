import { onMounted, onUnmounted } from 'vue'

// Runs start() when the calling component mounts; start resolves with the function that undoes
// it, which runs on unmount, also when the component unmounts before start has resolved. A start
// that fails leaves nothing to undo.
export function useWhileMounted(start) {
  let stop = null
  let mounted = false
  onMounted(async () => {
    mounted = true
    const stopping = await start().catch((reason) => {
      console.warn('not started:', reason)
      return () => {}
    })
    if (mounted) stop = stopping
    else stopping()
  })
  onUnmounted(() => {
    mounted = false
    stop?.()
    stop = null
  })
}
