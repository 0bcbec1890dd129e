// libspeechdialog_en: the English dialogue engine behind the application's
// NativeInterface natives. Everything it holds comes from its static parts: the natives,
// the core's turn and understanding, the entity code and the English pack (dialogue_en).
