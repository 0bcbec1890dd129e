-- The Spanish build's features carry the text processor's tags (data/qzp_es): the
-- expert keywords of the shared classifier rows take them in place of the English ones.
-- Runs after any rows that add keywords.
UPDATE POOL SET pool = replace(replace(pool, '/NN', '/NC'), '/VB', '/VLfin') WHERE name = 'expert.pool';
UPDATE WEIGHT SET weight = replace(replace(weight, '/NN', '/NC'), '/VB', '/VLfin') WHERE name = 'expert.weight';
