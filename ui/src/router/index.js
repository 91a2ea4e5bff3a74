import { createRouter, createWebHashHistory } from 'vue-router'

const routes = [
  {
    path: '/',
    component: () => import('@/views/layout/Main.vue'),
    children: [{ path: '', name: 'home', component: () => import('@/views/Home.vue') }],
  },
]

export function makeRouter() {
  return createRouter({ history: createWebHashHistory(), routes })
}
