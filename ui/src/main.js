import { createApp } from 'vue'
import ElementPlus from 'element-plus'
import zhCn from 'element-plus/es/locale/lang/zh-cn'
import 'element-plus/dist/index.css'
import './style.css'
import App from './App.vue'
import { makeRouter } from './router/index.js'
import { readAppConf } from './utils/app_conf.js'

readAppConf()

const app = createApp(App)
app.use(makeRouter()).use(ElementPlus, { locale: zhCn })
app.mount('#app')
