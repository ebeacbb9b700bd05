program first;
procedure Hello;
begin
  Print('hello');
end;
begin
  Hello;
end.
//----
program second;
begin
  Hello;
end.
//----
program third;
procedure Hello;
begin
end;
begin
end.
