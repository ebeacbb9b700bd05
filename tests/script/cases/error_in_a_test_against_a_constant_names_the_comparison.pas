program p;
var s: String;
begin
  s := 'ab';
  if s + 'x' < 10 then Print('never');
end.
