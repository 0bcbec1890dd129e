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
