/*
 * Serves the one HTML page of the root path, a Russian-language view of the service and its
 * devices. Its inline script fetches /status with no-store every three seconds and rebuilds the
 * summary and the table from the JSON. Rows turn grey when lastCode is null and red when it is
 * non-zero. Times are shown in the ru-RU local format, or as a dash when null. A failed fetch
 * shows its error under the table and leaves the last table in place. Styles and script are
 * inline, so the page needs nothing but this service.
 */
#include "service/httpfeed/FeedDocuments.h"

namespace httpfeed {

// Everything inline: the page is served by the service alone, with nothing from outside.
const std::string& StatusPage() {
  // Cells and spans are filled through textContent, so device names and addresses are shown as
  // text and never parsed as HTML. As a function-local static, the page is built once on the first
  // call; C++ makes that initialization thread-safe.
  static const std::string page = R"html(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>ZevraSMD: состояние весов</title>
<style>
body { font-family: "DejaVu Sans", sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 .4em; }
#service { margin: 0 0 1em; }
#service span { margin-right: 1.5em; white-space: nowrap; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: .3em .6em; text-align: left; white-space: nowrap; }
th { background: #eee; }
td.n { text-align: right; }
td.result { white-space: normal; min-width: 14em; max-width: 24em; }
tr.failed td { background: #f6c6c6; }
tr.never td { background: #e4e4e4; color: #666; }
#error { color: #b00; margin-top: 1em; }
</style>
</head>
<body>
<h1>Состояние весов</h1>
<div id="service">Загрузка…</div>
<table>
<thead><tr><th>№</th><th>Адрес</th><th>Модель</th><th>Связь</th><th>Последний результат</th>
<th>Последняя загрузка</th><th>Последний успех</th><th>Ошибок подряд</th><th>Записей</th></tr></thead>
<tbody id="devices"></tbody>
</table>
<div id="error"></div>
<script>
"use strict";
const states = {idle: "ожидание", batch: "идёт загрузка", locked: "загрузки остановлены конфигуратором"};
function when(text) { return text ? new Date(text).toLocaleString("ru-RU") : "—"; }
function cell(row, text, kind) {
  const td = row.insertCell();
  td.textContent = text;
  if (kind) td.className = kind;
}
function item(parent, text) {
  const span = document.createElement("span");
  span.textContent = text;
  parent.appendChild(span);
}
function show(status) {
  const service = document.getElementById("service");
  service.textContent = "";
  item(service, "Версия " + status.version);
  let state = "Состояние: " + (states[status.state] || status.state);
  if (status.batch) state += " (" + status.batch.files.join(", ") + " → " + status.batch.scales.join(", ") + ")";
  if (status.lockedUntil) state += " до " + when(status.lockedUntil);
  item(service, state);
  item(service, "Файлов в ExportDir: " + status.files.export + ", в Badfiles: " + status.files.badfiles + ", в unsent: " + status.files.unsent);
  item(service, "Конец последнего пакета: " + when(status.lastBatchEnd));
  const body = document.getElementById("devices");
  body.textContent = "";
  for (const d of status.devices) {
    const row = body.insertRow();
    if (d.lastCode === null) row.className = "never";
    else if (d.lastCode !== 0) row.className = "failed";
    cell(row, d.number, "n");
    cell(row, d.address);
    cell(row, d.model);
    cell(row, d.transport.toUpperCase());
    cell(row, d.lastCode === null ? "ещё не загружались" : d.lastCode + " " + d.lastText, "result");
    cell(row, when(d.lastLoad));
    cell(row, when(d.lastSuccess));
    cell(row, d.consecutiveFailures, "n");
    cell(row, d.recordsLastLoad, "n");
  }
}
async function refresh() {
  try {
    const answer = await fetch("/status", {cache: "no-store"});
    show(await answer.json());
    document.getElementById("error").textContent = "";
  } catch (e) {
    document.getElementById("error").textContent = "Сервис не отвечает: " + e;
  }
}
refresh();
setInterval(refresh, 3000);
</script>
</body>
</html>
)html";
  // The static lives until the program ends, so callers may keep the reference or copy from it at
  // any time.
  return page;
}

}  // namespace httpfeed
