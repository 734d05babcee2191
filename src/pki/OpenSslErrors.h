#pragma once

class SystemLog;

// Drains OpenSSL's error queue into one log line (library reasons only, never data).
void logOpenSslErrors(const SystemLog &log, const char *context);
