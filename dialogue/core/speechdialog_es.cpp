// libspeechdialog_es: the Spanish dialogue engine behind the application's
// NativeInterface natives. Everything it holds comes from its static parts: the natives,
// the core's turn and understanding, the entity code and the tagging through the text
// processor (dialogue_tagging_es) over the library's older version.
