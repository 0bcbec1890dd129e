-- A small classifier database: one to three resources in each named-resource table
-- and two full-text lookup tables (values in UTF-8).
CREATE TABLE LIST (name TEXT PRIMARY KEY, list TEXT);
INSERT INTO LIST VALUES ('total.list', 'mobile weather' || char(10) || 'news  music');
INSERT INTO LIST VALUES ('expert.list', 'alarm call contact');

CREATE TABLE POOL (name TEXT PRIMARY KEY, pool TEXT);
INSERT INTO POOL VALUES ('total.pool', 'alarm/NN set/VB' || char(10) || 'tomorrow/NN');

CREATE TABLE WEIGHT (name TEXT PRIMARY KEY, weight TEXT);
INSERT INTO WEIGHT VALUES ('expert.weight',
    'alarm 12 0.75 22 0.125' || char(10) || 'call 16 1.5' || char(10));

CREATE TABLE SVM (name TEXT PRIMARY KEY, model BLOB);
INSERT INTO SVM VALUES ('total.domain.model', CAST(
    'svm_type c_svc' || char(10) || 'kernel_type linear' || char(10) || 'nr_class 2' || char(10) ||
    'total_sv 2' || char(10) || 'rho -0.25' || char(10) || 'label 4 5' || char(10) ||
    'nr_sv 1 1' || char(10) || 'SV' || char(10) ||
    '1 1:0.5 3:1' || char(10) || '-1 2:0.25' || char(10) AS BLOB));
INSERT INTO SVM VALUES ('dial_act.action.model', CAST('svm_type c_svc' || char(10) AS BLOB));

CREATE TABLE TEXT (name TEXT PRIMARY KEY, text TEXT);
INSERT INTO TEXT VALUES ('empty', '');
INSERT INTO TEXT VALUES ('greeting', 'hola');

CREATE TABLE BINARY (name TEXT PRIMARY KEY, binary BLOB);
INSERT INTO BINARY VALUES ('bytes', X'00FF0A7F80');

CREATE VIRTUAL TABLE CHAT USING fts3(KEY, VALUE);
INSERT INTO CHAT VALUES ('hola amigo', 'one');
INSERT INTO CHAT VALUES ('hola', 'two');
INSERT INTO CHAT VALUES ('hola buenos dias', 'three');
INSERT INTO CHAT VALUES ('adios', 'four');
INSERT INTO CHAT VALUES ('안녕', '반가워요');
INSERT INTO CHAT VALUES ('largo', replace(hex(zeroblob(3000)), '0', '가'));

CREATE VIRTUAL TABLE REPLY USING fts3(KEY, RES_ID);
INSERT INTO REPLY VALUES ('gracias', 7);
CREATE TABLE ANSWER (RES_ID INTEGER, KIND TEXT, TEXT TEXT);
INSERT INTO ANSWER VALUES (7, 'polite', 'de nada');
INSERT INTO ANSWER VALUES (8, 'other', 'never joined');

CREATE VIRTUAL TABLE KEYS USING fts3(KEY);
INSERT INTO KEYS VALUES ('solo');
