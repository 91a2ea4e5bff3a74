#include <nlohmann/json.hpp>

#include "app_core.hpp"

namespace framework::detail {
namespace {

// {{TOKEN}}, {{TOKEN_TEXT}}, {{LABEL}} and {{GLOBAL}} are filled in as JSON values. The token
// stays inside this closure: frames and scripts that were not given the interface cannot forge a
// call or an event.
constexpr std::string_view source = R"js((function () {
  'use strict';
  if (window.__FRAMEWORK__) return;
  const token = {{TOKEN}};
  const label = {{LABEL}};
  const channel = window.webkit.messageHandlers.framework;
  const post = channel.postMessage.bind(channel);
  // The message is put together as text, with JSON's functions taken before the page's own
  // scripts run: no hook of the page (JSON, toJSON on a prototype) ever sees the token.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const head = {{TOKEN_TEXT}};
  const listeners = new Map();
  let nextId = 1;

  const asText = (e) => (typeof e === 'string' ? e : String((e && e.message) || e));

  function invoke(cmd, args = {}) {
    let message;
    try {
      const argsText = stringify(args);
      message = head + stringify(String(cmd)) + ',"args":' + (argsText === undefined ? '{}' : argsText) + '}';
    } catch (e) {
      return Promise.reject('arguments of ' + cmd + ' are not JSON: ' + asText(e));
    }
    return post(message).then((text) => {
      const answer = parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    }, (e) => { throw asText(e); });
  }

  function listen(event, handler) {
    const id = nextId++;
    listeners.set(id, { event: String(event), handler });
    return Promise.resolve(() => { listeners.delete(id); });
  }

  function dispatch(key, message) {
    if (key !== token) return;
    for (const { event, handler } of Array.from(listeners.values())) {
      if (event !== message.event) continue;
      try { handler(message); } catch (e) { setTimeout(() => { throw e; }); }
    }
  }

  const api = Object.freeze({
    invoke,
    listen,
    emit: (event, payload) => invoke('framework:event|emit', { event, payload }),
    emitTo: (target, event, payload) => invoke('framework:event|emit_to', { label: target, event, payload }),
    windowLabel: label,
  });
  Object.defineProperty(window, '__FRAMEWORK_DISPATCH__', { value: dispatch });
  if ({{GLOBAL}}) Object.defineProperty(window, '__FRAMEWORK__', { value: api, enumerable: true });
})();
)js";

void fill(std::string& text, std::string_view slot, const std::string& value) {
    for (auto at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
        text.replace(at, slot.size(), value);
    }
}

}  // namespace

std::string script_interface(const AppCore& app, std::string_view window_label) {
    std::string text(source);
    auto token = nlohmann::ordered_json(app.token).dump();
    fill(text, "{{TOKEN_TEXT}}", nlohmann::ordered_json(fmt::format(R"({{"t":{},"cmd":)", token)).dump());
    fill(text, "{{TOKEN}}", token);
    fill(text, "{{LABEL}}", nlohmann::ordered_json(window_label).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    fill(text, "{{GLOBAL}}", app.config.security.global_script_interface ? "true" : "false");
    return text;
}

}  // namespace framework::detail
