import { createRouter, createWebHashHistory } from 'vue-router'

const routes = [
  {
    path: '/',
    component: () => import('@/views/layout/Main.vue'),
    children: [
      { path: '', name: 'home', component: () => import('@/views/Home.vue') },
      { path: 'setting', name: 'setting', component: () => import('@/views/setting/AppSetting.vue') },
    ],
  },
]

export function makeRouter() {
  return createRouter({ history: createWebHashHistory(), routes })
}
