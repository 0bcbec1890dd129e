-- The sentence cache of the dialogue tests: finished results of a few utterances,
-- keyed by the normalised utterance.
CREATE TABLE CACHING (
    PARTS TEXT, USER_UTTER TEXT, DOMAIN TEXT, MAIN_ACTION TEXT, DIALOG_ACT TEXT, NE TEXT,
    SYSTEM_ACTION TEXT, SYSTEM_UTTER TEXT);
INSERT INTO CACHING VALUES
    ('NLU,DM,NLG', 'hola', 'chatting', 'none', 'inform', '0$', 'inform', 'Hola, ¿en qué te ayudo?'),
    ('NLU,DM', 'pon una alarma a las siete', 'mobile', 'vc_alarm_add', 'request', '2$tm_hour:siete:7:at|dt_day:hoy:0:to',
     'confirm', 'none'),
    ('NLU', 'llama a o''brien', 'mobile', 'vc_call_dial', 'request', '1$vc_contact:o''brien:o''brien:none',
     'none', 'none'),
    ('NLU,DM,NLG', 'cuentame un chiste', 'chatting', 'none', 'inform', '3$tm_hour:siete:7:at|dt_day:hoy:0:to',
     'inform', 'Un chiste'),
    ('NLU,DM,NLG', 'que tiempo hace', 'unknown_domain', 'none', 'inform', '0$', 'none', 'none');
