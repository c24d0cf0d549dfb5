#pragma once

namespace tiravel::server {

// Makes every logger write one JSON object a line: {"time": UTC with milliseconds, "level", "message"}.
void UseJsonLogLines();

}  // namespace tiravel::server
