-- The Korean classifier database of the hook tests. sqlite3 runs it in a directory that
-- holds the core's trained models, their word pool and the state lists in CP949, so that
-- readfile() finds them. Pattern rows are UTF-8, as the pattern search reads them.
CREATE TABLE LIST (name TEXT PRIMARY KEY, list TEXT);
INSERT INTO LIST VALUES ('total.list', 'mobile weather music');
INSERT INTO LIST VALUES ('dial_act.list', 'request' || char(10) || 'ask_what inform');
INSERT INTO LIST VALUES ('mobile.list', 'vc_call_dial vc_alarm_add vc_contact_search');
INSERT INTO LIST VALUES ('expert.list', 'call sms contact websearch mobile sns');
INSERT INTO LIST VALUES ('sentence_state_rule.list', readfile('sentence_state_rule.list'));
INSERT INTO LIST VALUES ('sentence_state_except.list', readfile('sentence_state_except.list'));

CREATE TABLE POOL (name TEXT PRIMARY KEY, pool BLOB);
INSERT INTO POOL VALUES ('total.pool', readfile('pool.txt'));
INSERT INTO POOL VALUES ('dial_act.pool', readfile('pool.txt'));
INSERT INTO POOL VALUES ('mobile.pool', readfile('pool.txt'));
INSERT INTO POOL VALUES ('expert.pool', 'vc_contact/NE vc_contents/NE');

CREATE TABLE WEIGHT (name TEXT PRIMARY KEY, weight TEXT);
INSERT INTO WEIGHT VALUES ('expert.weight', 'vc_contact/NE 0:1 1:0.5 2:0.75' || char(10));

CREATE TABLE SVM (name TEXT PRIMARY KEY, model BLOB);
INSERT INTO SVM VALUES ('total.domain.model', readfile('domain.model'));
INSERT INTO SVM VALUES ('dial_act.action.model', readfile('dial_act.model'));
INSERT INTO SVM VALUES ('mobile.action.model', readfile('mobile.model'));

-- Patterns over the pattern input: particles stand as "@j", endings as "@e", a LIKE slot
-- asks for a store entry of its class that resembles the words it captures.
CREATE VIRTUAL TABLE LSP USING fts3(DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN);
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', '전화', 'vc_contact @j 전화');
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', '전화', 'LIKE_S_vc_contact_E @j 전화');
INSERT INTO LSP VALUES ('call', 'vc_call_history_search', 'request', '통화 기록', '통화 기록');
INSERT INTO LSP VALUES ('sms', 'vc_sms_send', 'request', '문자 보내', 'vc_contact @j 문자 .*?보내');
INSERT INTO LSP VALUES ('contact', 'vc_contact_search', 'request', '번호', 'vc_contact @j 번호');
INSERT INTO LSP VALUES ('websearch', 'web_search', 'request', '검색', '검색');
INSERT INTO LSP VALUES ('multi', 'vc_call_dial', 'request', '전화', '전화');
INSERT INTO LSP VALUES ('multi', 'vc_call_dial', 'request', '통화', '^통화 ');
