import { cpSync, createReadStream, existsSync, statSync } from 'node:fs'
import { dirname, join, normalize, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

const here = dirname(fileURLToPath(import.meta.url))
const mathjaxRoot = join(here, 'node_modules/mathjax/es5')
const mathjaxUrl = '/js/mathjax/'

// What the combined TeX/MathML/CHTML component loads at run time: itself, the TeX extensions it
// autoloads, its web fonts and the menu with its accessibility modules.
const mathjaxParts = [
  'tex-mml-chtml.js',
  'input/tex/extensions',
  'output/chtml/fonts/woff-v2',
  'a11y',
  'ui',
]

// The formula renderer is loaded as a classic script from ./js/mathjax/, copied from its npm
// package at build time and served from there by the development server.
function mathjax() {
  let outDir = null
  return {
    name: 'kelmo-mathjax',
    configResolved(config) {
      // the test runner closes a bundle too, with an output folder of its own
      if (config.command === 'build') outDir = resolve(config.root, config.build.outDir)
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0]
        if (!path.startsWith(mathjaxUrl)) return next()
        const file = normalize(join(mathjaxRoot, path.slice(mathjaxUrl.length)))
        if (!file.startsWith(mathjaxRoot) || !existsSync(file) || !statSync(file).isFile()) return next()
        createReadStream(file).pipe(res)
      })
    },
    closeBundle() {
      if (!outDir) return
      for (const part of mathjaxParts) {
        cpSync(join(mathjaxRoot, part), join(outDir, 'js/mathjax', part), { recursive: true })
      }
    },
  }
}

export default defineConfig({
  base: './',
  plugins: [vue(), mathjax()],
  resolve: {
    alias: { '@': join(here, 'src') },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      input: join(here, 'index.html'),
      output: {
        entryFileNames: 'assets/js/[name]-[hash].js',
        chunkFileNames: 'assets/js/[name]-[hash].js',
        assetFileNames: ({ names }) => {
          const name = names?.[0] ?? ''
          if (name.endsWith('.css')) return 'assets/css/[name]-[hash][extname]'
          if (/\.(woff2?|ttf|otf|eot)$/.test(name)) return 'assets/fonts/[name]-[hash][extname]'
          return 'assets/[ext]/[name]-[hash][extname]'
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.js'],
  },
})
