-- English rows of the sentence cache, keyed by the normalised utterance.
INSERT INTO CACHING VALUES
    ('NLU,DM,NLG', 'hello', 'chatting', 'none', 'inform', '0$', 'inform', 'Hello, how can I help?');
