program p;
procedure Later; forward;
procedure Now;
begin
  Print('now');
end;
procedure Later;
begin
  Print('later');
end;
begin
  Now;
  Later;
end.
