import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { JSDOM } from 'jsdom'
import { describe, expect, it } from 'vitest'

// the test runner starts in the application's folder
const read = (path) => readFileSync(join(process.cwd(), path), 'utf8')

describe('index.html', () => {
  const { document } = new JSDOM(read('index.html')).window

  it('names the product and its icons', () => {
    expect(document.title).toBe('衡锦匣')
    const icons = [...document.querySelectorAll('link[rel="icon"]')].map((link) => link.getAttribute('href'))
    expect(icons).toEqual(['./logo.ico', './logo.png'])
  })

  it('configures the formula renderer before loading it asynchronously', () => {
    const scripts = [...document.head.querySelectorAll('script')]
    const renderer = scripts.findIndex((s) => s.getAttribute('src') === './js/mathjax/tex-mml-chtml.js')
    expect(renderer).toBeGreaterThan(0)
    expect(scripts[renderer].hasAttribute('async')).toBe(true)
    expect(scripts.slice(0, renderer).some((s) => s.textContent.includes('window.MathJax'))).toBe(true)
    expect(scripts.some((s) => s.type === 'module')).toBe(true)
  })

  it('holds only the mount point in its body', () => {
    expect([...document.body.children].map((e) => e.outerHTML)).toEqual(['<div id="app"></div>'])
  })
})

describe('splashscreen_cube.html', () => {
  const slogans = ['工欲善其事 必先利其器', '化繁为简 想算就算', '山高人为峰 海阔心无疆']
  const load = (random) => new JSDOM(read('public/splashscreen_cube.html'), {
    runScripts: 'dangerously',
    beforeParse(window) { window.Math.random = () => random },
  }).window

  it.each([[0, 0], [0.34, 1], [0.999, 2]])('shows one slogan at random (%s)', (random, index) => {
    expect(load(random).document.getElementById('slogan').textContent).toBe(slogans[index])
  })

  it('turns a cube of six logo faces and calls nothing of the host', () => {
    const window = load(0.5)
    expect(window.document.querySelectorAll('.cube .face')).toHaveLength(6)
    const page = read('public/splashscreen_cube.html')
    expect(page).toContain("url('./logo.png')")
    expect(page).not.toMatch(/__FRAMEWORK__|invoke/)
  })
})
