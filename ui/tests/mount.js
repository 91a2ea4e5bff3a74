import { createApp } from 'vue'
import ElementPlus from 'element-plus'

// Mounts a component with Element Plus into the document; the caller unmounts it.
export function mount(component, props = {}) {
  const element = document.createElement('div')
  document.body.append(element)
  const app = createApp(component, props).use(ElementPlus)
  app.mount(element)
  return {
    element,
    find: (name) => element.querySelector(`[data-test="${name}"]`),
    unmount() {
      app.unmount()
      element.remove()
    },
  }
}

// Lets every pending promise of the page and the fake host run.
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0))
