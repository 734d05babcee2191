#pragma once

// Drains OpenSSL's error queue into one log line (library reasons only, never data).
void logOpenSslErrors(const char *context);
