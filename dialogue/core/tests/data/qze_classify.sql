-- The classifier database of the classification tests. sqlite3 runs it in the directory
-- where the build trained the support-vector models (svm_sets.py, svm-train), so
-- readfile() finds the models and the shared word pool there.
CREATE TABLE LIST (name TEXT PRIMARY KEY, list TEXT);
INSERT INTO LIST VALUES ('total.list', 'mobile weather music');
INSERT INTO LIST VALUES ('short.list', 'mobile weather');
INSERT INTO LIST VALUES ('dial_act.list', 'request' || char(10) || 'ask_what inform');
INSERT INTO LIST VALUES ('mobile.list', 'vc_call_dial vc_alarm_add vc_contact_search');

CREATE TABLE POOL (name TEXT PRIMARY KEY, pool BLOB);
INSERT INTO POOL VALUES ('total.pool', readfile('pool.txt'));
INSERT INTO POOL VALUES ('dial_act.pool', readfile('pool.txt'));
INSERT INTO POOL VALUES ('mobile.pool', readfile('pool.txt'));

CREATE TABLE WEIGHT (name TEXT PRIMARY KEY, weight TEXT);

CREATE TABLE SVM (name TEXT PRIMARY KEY, model BLOB);
INSERT INTO SVM VALUES ('total.domain.model', readfile('domain.model'));
INSERT INTO SVM VALUES ('dial_act.action.model', readfile('dial_act.model'));
INSERT INTO SVM VALUES ('mobile.action.model', readfile('mobile.model'));
INSERT INTO SVM VALUES ('noprob.domain.model', readfile('noprob.model'));

-- The domain experts: the list (the keyword pool's weight columns), their word pool and
-- keyword weights, and the pattern table.
INSERT INTO LIST VALUES ('expert.list', 'alarm websearch weather call contact schedule worldclock apps sns');
INSERT INTO POOL VALUES ('expert.pool', 'alarma/NN pon/VB tiempo/NN llama/VB contacto/NN hora/NN');
INSERT INTO WEIGHT VALUES ('expert.weight',
    'alarma/NN 0:1.5 5:0.25' || char(10) ||
    'pon/VB 0:0.5 3:0.25' || char(10) ||
    'tiempo/NN 2:2' || char(10) ||
    'llama/VB 3:1.25 4:0.5' || char(10) ||
    'contacto/NN 4:1' || char(10) ||
    'hora/NN 6:0.75' || char(10) ||
    'vc_contact/NE 3:1 4:0.75' || char(10));

CREATE VIRTUAL TABLE LSP USING fts3(DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN);
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'pon alarma', '^pon .*?alarma');
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_search', 'ask_what', 'alarma', 'alarma');
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_delete', 'request', 'borra alarma', 'borra.*?alarma');
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'alarma alarma', 'alarma.*alarma');
INSERT INTO LSP VALUES ('weather', 'wt_search_weather', 'ask_what', 'tiempo', 'tiempo');
INSERT INTO LSP VALUES ('weather', 'wt_search_weather', 'ask_what', 'tiempo luego', 'tiempo.*?luego');
INSERT INTO LSP VALUES ('weather', 'wt_search_weather', 'ask_what', 'pon tiempo', '^pon .*?tiempo');
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', 'llama', '^llama');
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', 'pon', '^pon');
INSERT INTO LSP VALUES ('contact', 'vc_contact_add', 'request', 'pon contacto', 'pon.*?contacto');
INSERT INTO LSP VALUES ('contact', 'vc_contact_search', 'ask_what', 'busca contacto', 'busca.*?contacto');
INSERT INTO LSP VALUES ('schedule', 'vc_schedule_search', 'ask_what', 'agenda', 'agenda');
INSERT INTO LSP VALUES ('worldclock', 'vc_worldclock_search', 'ask_what', 'hora', 'hora');
INSERT INTO LSP VALUES ('discourseweather', 'wt_search_weather', 'ask_what', 'y luego', '^y luego');
INSERT INTO LSP VALUES ('discourseworldclock', 'vc_worldclock_search', 'ask_what', 'y en', '^y en');
INSERT INTO LSP VALUES ('discourseschedule', 'vc_schedule_search', 'ask_what', 'y el', '^y el');
INSERT INTO LSP VALUES ('multi', 'vc_apps_run', 'request', 'abre', '^abre');
INSERT INTO LSP VALUES ('multi', 'web_search', 'request', 'busca', '^busca');
INSERT INTO LSP VALUES ('websearch', 'web_search', 'request', 'busca en', 'busca en');
INSERT INTO LSP VALUES ('apps', 'vc_apps_run', 'request', 'abre', 'abre');
INSERT INTO LSP VALUES ('alarm', 'vc_alarm_add', 'request', 'pon', '(unclosed');
