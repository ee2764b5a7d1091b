// Message boxes, questions, pickers and the command guard.
