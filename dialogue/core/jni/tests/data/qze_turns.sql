-- Rows the whole turns of the JVM tests add to the classifier tests' database: an SMS
-- expert after the others (keyword weights are positional, so it only appends) with its
-- keyword and pattern.
UPDATE LIST SET list = list || ' sms' WHERE name = 'expert.list';
UPDATE POOL SET pool = pool || ' mensaje/NN' WHERE name = 'expert.pool';
UPDATE WEIGHT SET weight = weight || 'mensaje/NN 9:2' || char(10) WHERE name = 'expert.weight';
INSERT INTO LSP VALUES ('sms', 'vc_sms_write', 'request', 'mensaje', 'mensaje');
