program p;
begin
  Twice(Answer);
end.
