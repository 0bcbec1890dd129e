-- The Korean turns' patterns beside the hook tests' classifier database (UTF-8, as the
-- pattern search reads them).
INSERT INTO LSP VALUES ('sms', 'vc_sms_write', 'request', '문자', 'vc_contact @j 문자');
INSERT INTO LSP VALUES ('multi', 'vc_alarm_add', 'request', '알람', '알람');
INSERT INTO LSP VALUES ('multi', 'vc_schedule_search', 'request', '일정', '일정');
-- Normalisation turns a call request (전화해줘) into 통화.
INSERT INTO LSP VALUES ('call', 'vc_call_dial', 'request', '통화', 'vc_contact @j 통화');
