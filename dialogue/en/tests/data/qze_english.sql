-- English words for the classifier tests' database, added after the Spanish ones: the
-- features of the English turns (tags fold to NN and VB) with their expert weights, an
-- SMS expert after the others (keyword weights are positional, so it only appends), and
-- the English patterns.
UPDATE LIST SET list = list || ' sms' WHERE name = 'expert.list';
UPDATE POOL SET pool = pool || ' call/VB alarm/NN weather/NN message/NN' WHERE name = 'expert.pool';
UPDATE WEIGHT SET weight = weight || 'call/VB 3:2' || char(10) || 'alarm/NN 0:2' || char(10) ||
    'weather/NN 2:2' || char(10) || 'message/NN 9:2' || char(10) WHERE name = 'expert.weight';
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', 'call', '^call');
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'alarm', 'alarm');
INSERT INTO LSP VALUES ('weather', 'wt_search_weather', 'ask_what', 'weather', 'weather');
INSERT INTO LSP VALUES ('sms', 'vc_sms_write', 'request', 'message', 'message');
