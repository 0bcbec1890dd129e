-- Empties the pattern table, so that every utterance reaches the support-vector
-- classifiers and shows the features they are given.
DELETE FROM LSP;
