-- The sentence cache of the Korean turns, keyed by the normalised utterance.
CREATE TABLE CACHING (
    PARTS TEXT, USER_UTTER TEXT, DOMAIN TEXT, MAIN_ACTION TEXT, DIALOG_ACT TEXT, NE TEXT,
    SYSTEM_ACTION TEXT, SYSTEM_UTTER TEXT);
INSERT INTO CACHING VALUES
    ('NLU,DM,NLG', '안녕', 'chatting', 'none', 'inform', '0$', 'inform', '안녕하세요, 무엇을 도와드릴까요?');
